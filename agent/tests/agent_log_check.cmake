# morvane-agent --log FILE: the agent's lines go to FILE, appended, and none to standard error;
# a log file that cannot be opened, or a bad command line, is exit status 2 with one line that
# says so.
# cmake -DAGENT=... -DLOG=... -P agent_log_check.cmake
string(RANDOM LENGTH 16 suffix)
set(ENDPOINT test-log-${suffix})
file(REMOVE ${LOG})
file(WRITE ${LOG} "an earlier line\n")
execute_process(COMMAND ${AGENT} --endpoint ${ENDPOINT} --idle-seconds 0 --log ${LOG}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${LOG} text)
file(REMOVE ${LOG})
if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "status ${status}, standard output '${out}', standard error '${err}'")
endif()
if(NOT text MATCHES "^an earlier line\nmorvane-agent\\[[0-9]+\\]: serving [^\n]*${ENDPOINT}[^\n]*\n.*ended: idle")
  message(FATAL_ERROR "the log holds:\n${text}")
endif()

execute_process(COMMAND ${AGENT} --endpoint ${ENDPOINT} --log ${LOG}.missing/agent.log
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT err MATCHES "^morvane-agent\\[[0-9]+\\]: not started: cannot open the log file [^\n]*\n$")
  message(FATAL_ERROR "an unusable log: status ${status}, standard error '${err}'")
endif()

# A bad command line: status 2 and one line of the agent's own, with its prefix.
execute_process(COMMAND ${AGENT} --endpoint ${ENDPOINT} --idle-ms 5 --idle-seconds 5
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR
   NOT err MATCHES "^morvane-agent\\[[0-9]+\\]: not started: [^\n]*--idle[^\n]*\\(--help lists the options\\)\n$")
  message(FATAL_ERROR "a bad command line: status ${status}, standard error '${err}'")
endif()
