# Runs the sandbox command as a user would, and checks each run's exit status (0: played and
# every expectation held; 1: a step or an expectation failed, or an output is not whole; 2:
# nothing was played: a wrong command line, a bad script, a refused folder) and what it said.
# EMULATOR runs a Windows program (empty natively).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/good.play "state 1\nframe\nexpect editor off\n")
file(WRITE ${WORK}/unmet.play "state 1\nframe\nexpect editor on\n")
file(WRITE ${WORK}/bad.play "state 1\nframes 99999999999\n")

include(${CMAKE_CURRENT_LIST_DIR}/../support/RunChecked.cmake)

# sandbox(EXPECTED ARGS...): the sandbox run with ARGS must end with EXPECTED.
macro(sandbox expected)
  run_checked(${SANDBOX} ${expected} ${ARGN})
endmacro()

sandbox(0 --help)
sandbox(0 good.play -o out/good)
sandbox(1 unmet.play -o out/unmet)
expect_said("unmet.play:3: expect editor on: ")

sandbox(2 --no-such-option good.play)
expect_said("--no-such-option")
sandbox(2 missing.play)
sandbox(2 good.play -o out/good --lack)
sandbox(2 good.play -o out/good --lack nope)
expect_said("--lack: no native of the host is called 'nope'")
sandbox(2 good.play -o out/good --seed-save missing.bin)
expect_said("--seed-save: missing.bin: there is no such file")
sandbox(2 bad.play -o out/bad)
expect_said("bad.play:2: frames: '99999999999' is too large: the frame count must be 1 to 1000000")

# A folder with a save the sandbox did not write: refused, the save as it was.
file(MAKE_DIRECTORY ${WORK}/game)
file(WRITE ${WORK}/game/ObjectSave.bin "a player's layout")
sandbox(2 good.play -o game)
expect_said("ObjectSave.bin, a file of 17 bytes that no run of the sandbox wrote")
file(READ ${WORK}/game/ObjectSave.bin kept)
if(NOT kept STREQUAL "a player's layout")
  message(FATAL_ERROR "the player's ObjectSave.bin was changed: ${kept}")
endif()
