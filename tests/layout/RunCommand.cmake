# Runs the layout program on one save in a folder of its own, as a player would, and checks each
# command's exit status and what it wrote. EMULATOR runs a Windows program (empty natively).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
configure_file(${SAVE} ${WORK}/demo.bin COPYONLY)

include(${CMAKE_CURRENT_LIST_DIR}/../support/RunChecked.cmake)

# layout(EXPECTED ARGS...): the layout program run with ARGS must end with EXPECTED.
macro(layout expected)
  run_checked(${LAYOUT} ${expected} ${ARGN})
endmacro()

layout(0 show demo.bin)
expect_said("LOAD builds 3 props from 3 records.")

# As a person types it: the tool alone, its version, a slip of a command's name, a save alone
# (what a file dropped on layout.exe sends) and a name without the extension Explorer hides.
layout(0)
expect_said("layout show ObjectSave.bin")
layout(0 --version)
expect_said("layout ${VERSION}")
layout(2 shwo demo.bin)
expect_said("did you mean \"show\"?")
layout(0 demo.bin)
expect_said("LOAD builds 3 props from 3 records.")
layout(2 show demo)
expect_said("but there is demo.bin")
layout(0 check demo.bin)

layout(0 to-json demo.bin -o demo.json)
layout(0 from-json demo.json -o back.bin)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files demo.bin back.bin
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "demo.bin did not come back byte for byte")
endif()

# A copy with bytes after its last whole record: LOAD leaves them, and check says so.
configure_file(${WORK}/demo.bin ${WORK}/damaged.bin COPYONLY)
file(APPEND ${WORK}/damaged.bin "tail")
layout(1 check damaged.bin)
expect_said("not read: partial record (4 bytes)")

layout(${MAP_STATUS} map demo.bin -o demo.png)
if(MAP_STATUS EQUAL 0)
  file(READ ${WORK}/demo.png signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "demo.png is no PNG: ${signature}")
  endif()
else()
  expect_said("Linux build")
  if(EXISTS ${WORK}/demo.png)
    message(FATAL_ERROR "map wrote a file in a build that cannot draw")
  endif()
endif()

# The kept layouts: the demo's save replaced by the tool, which keeps it beside ObjectSave.bin
# as SAVE does; put back, and compared.
configure_file(${WORK}/demo.bin ${WORK}/ObjectSave.bin COPYONLY)
file(WRITE ${WORK}/empty.json "{\"version\": 1, \"records\": []}")
layout(0 from-json empty.json -o ObjectSave.bin)
expect_said("the layout it replaced is kept as ObjectSave.bin.1")
layout(0 history)
expect_said("ObjectSave.bin.1  ")
expect_said("the save file since: 3 removed")
layout(1 diff ObjectSave.bin.1 ObjectSave.bin)
expect_said("3 removed")
layout(0 restore 1)
expect_said("restored ObjectSave.bin.1 as ObjectSave.bin: 3 props")
layout(0 diff demo.bin ObjectSave.bin)
expect_said("the same props")
