# Runs one example (through EMULATOR when there is one) and checks that it ends with 0 and that
# its output matches the regular expression EXPECTED.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
string(REPLACE "\r\n" "\n" output "${output}")
message("${output}${errors}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${status}")
endif()
if(NOT output MATCHES "${EXPECTED}")
  message(FATAL_ERROR "${PROGRAM} printed what the plant does not hold; expected:\n${EXPECTED}")
endif()
