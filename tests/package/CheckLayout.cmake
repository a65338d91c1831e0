# Opens the players' zip and runs the layout tool in it as a player would, through EMULATOR
# (Wine), with the commands of tests/layout/RunCommand.cmake.
#
# -D ZIP=<the zip> TOP=<its one folder> EMULATOR=<runs a Windows program> SAVE=<a save>
#    COMMANDS=<RunCommand.cmake> WORK=<scratch folder>
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/OpenZip.cmake)
file(REMOVE_RECURSE "${WORK}")
open_zip("${WORK}/opened")

set(LAYOUT "${WORK}/opened/${TOP}/layout.exe")
set(WORK "${WORK}/run")
set(MAP_STATUS 1)  # no map in the Windows build
include("${COMMANDS}")
