# Opens the players' zip and runs the layout tool in it as a player would, through EMULATOR
# (Wine), with the commands of tests/layout/RunCommand.cmake.
#
# -D ZIP=<the zip> TOP=<its one folder> EMULATOR=<runs a Windows program> SAVE=<a save>
#    COMMANDS=<RunCommand.cmake> WORK=<scratch folder>
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/opened")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ZIP}" WORKING_DIRECTORY "${WORK}/opened"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${ZIP} cannot be opened as a zip")
endif()

set(LAYOUT "${WORK}/opened/${TOP}/layout.exe")
set(WORK "${WORK}/run")
set(MAP_STATUS 1)  # no map in the Windows build
include("${COMMANDS}")
