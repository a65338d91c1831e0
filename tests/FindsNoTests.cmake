# A ctest run of the PRESET whose filter finds no test must fail, not pass with nothing run: a
# typo in -R, or suites that are not built yet, would otherwise look like a passing run.
execute_process(COMMAND ${CTEST} --preset ${PRESET} -R "^no test is called so$"
  WORKING_DIRECTORY ${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(status EQUAL 0)
  message(FATAL_ERROR "ctest --preset ${PRESET} found no test and passed:\n${output}${errors}")
endif()
if(NOT "${output}${errors}" MATCHES "No tests were found")
  message(FATAL_ERROR "ctest --preset ${PRESET} failed otherwise:\n${output}${errors}")
endif()
