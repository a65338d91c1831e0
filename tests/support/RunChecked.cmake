# For the test scripts that run a program as a user would: each run's exit status is checked, and
# what the program wrote is kept for the expectations that follow.

# run_checked(PROGRAM EXPECTED ARGS...): runs PROGRAM ARGS... in ${WORK} through ${EMULATOR}
# (which runs a Windows program; empty natively) and fails unless the exit status is EXPECTED.
# What the program wrote to either stream lands in `said`. Nothing is typed: its standard input
# is empty, never the terminal a test run may have been started from.
function(run_checked program expected)
  execute_process(COMMAND ${EMULATOR} ${program} ${ARGN}
    WORKING_DIRECTORY ${WORK} INPUT_FILE /dev/null
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  get_filename_component(name "${program}" NAME_WE)
  if(NOT status STREQUAL expected)
    message(FATAL_ERROR "${name} ${ARGN}: exit status ${status}, not ${expected}\n${output}${errors}")
  endif()
  set(said "${output}${errors}" PARENT_SCOPE)
endfunction()

# Fails unless the last run said `text`.
function(expect_said text)
  string(FIND "${said}" "${text}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "expected \"${text}\" in:\n${said}")
  endif()
endfunction()
