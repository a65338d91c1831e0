# `sandbox --view` over layouts far out: the editor's camera is flown with its own keys and wheel
# as far as a turn of the wheel takes it out (about 1.7e7 units), and a layout beyond that is
# refused with a message, not drawn from somewhere else. The saves are made from JSON by the
# layout tool.
#
# -D LAYOUT=<layout> SANDBOX=<sandbox> WORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/../support/RunChecked.cmake)

# far_save(NAME X...): a save of props of model 1 at (X, 0, 10), one for each X.
function(far_save name)
  set(records "")
  foreach(x ${ARGN})
    list(APPEND records "{\"model\": 1, \"room\": 0, \"position\": {\"x\": ${x}, \"y\": 0, \"z\": 10}, \"rotation\": {\"x\": 0, \"y\": 0, \"z\": 0, \"w\": 1}}")
  endforeach()
  list(JOIN records ",\n" records)
  file(WRITE ${WORK}/${name}.json "{\"version\": 1, \"records\": [\n${records}\n]}\n")
  run_checked(${LAYOUT} 0 from-json ${name}.json -o ${name}.bin)
endfunction()

far_save(within 1.7e7)
run_checked(${SANDBOX} 0 --view within.bin --shot within.png -o within)
if(NOT EXISTS ${WORK}/within.png)
  message(FATAL_ERROR "no picture of the layout within reach")
endif()

far_save(beyond 1.73e7)
run_checked(${SANDBOX} 1 --view beyond.bin --shot beyond.png -o beyond)
expect_said("the editor's camera cannot be flown over this layout")

far_save(apart 0 1e20)
run_checked(${SANDBOX} 1 --view apart.bin --shot apart.png -o apart)
expect_said("a view of all of it stands 6.65e+19 units back")
