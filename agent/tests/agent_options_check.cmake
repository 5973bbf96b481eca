# morvane-agent's documented option ranges (docs/agent.md), each at its ends and one past them:
# a value inside its range starts the agent (status 0 once it ends), a value one past is exit
# status 2 with one line that names the option and its range. The numbers are the documented
# ones, written out.
# cmake -DAGENT=... -P agent_options_check.cmake
string(RANDOM LENGTH 16 suffix)
set(ENDPOINT test-options-${suffix})

# Every limit at its largest, then at its smallest: the agent takes them and ends on idle (it
# waits 2 s for its first client whatever its idle time).
foreach(values
        "--max-clients;400;--greeting-time-limit-ms;3600000;--message-time-limit-ms;3600000;--incoming-limit-mib;2048;--sim-tick-ms;60000;--idle-seconds;0"
        "--max-clients;1;--greeting-time-limit-ms;100;--message-time-limit-ms;100;--incoming-limit-mib;1;--sim-tick-ms;0;--idle-ms;0")
  execute_process(COMMAND ${AGENT} --endpoint ${ENDPOINT} ${values}
                  RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 60)
  if(NOT status EQUAL 0 OR NOT err MATCHES "ended: idle")
    message(FATAL_ERROR "${values}: status ${status}, standard error '${err}'")
  endif()
endforeach()

# The longest idle times: taken, and the agent ends at once for its starter, a process number
# above any that Linux gives, has gone.
foreach(values "--idle-seconds;86400" "--idle-ms;86400000")
  execute_process(COMMAND ${AGENT} --endpoint ${ENDPOINT} ${values} --parent 2147483647
                  RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 60)
  if(NOT status EQUAL 0 OR NOT err MATCHES "not started: the process that started it has already ended")
    message(FATAL_ERROR "${values}: status ${status}, standard error '${err}'")
  endif()
endforeach()

# One past each end: refused before the agent serves.
foreach(refused
        "--max-clients;401" "--max-clients;0"
        "--greeting-time-limit-ms;3600001" "--greeting-time-limit-ms;99"
        "--message-time-limit-ms;3600001" "--message-time-limit-ms;99"
        "--incoming-limit-mib;2049" "--incoming-limit-mib;0"
        "--idle-seconds;86401" "--idle-seconds;-1"
        "--idle-ms;86400001" "--idle-ms;-1"
        "--sim-tick-ms;60001" "--sim-tick-ms;-1")
  list(GET refused 0 option)
  execute_process(COMMAND ${AGENT} --endpoint ${ENDPOINT} ${refused}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR
     NOT err MATCHES "^morvane-agent\\[[0-9]+\\]: not started: ${option}[^\n]*\\(--help lists the options\\)\n$")
    message(FATAL_ERROR "${refused}: status ${status}, standard error '${err}'")
  endif()
endforeach()
