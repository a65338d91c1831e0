# The kept copies in a player's folder, with the layout program writing onto the save as a player
# runs it (under Wine in the win32 build, where a link looks like the file it leads to, and
# removing one removes that file): a link at a copy's name, and a kept copy swapped for a link to
# a file elsewhere that holds the same bytes, are never removed, nor what they lead to. The links
# are made here, natively: a test under Wine cannot make one. EMULATOR runs a Windows program
# (empty natively).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/game ${WORK}/elsewhere)
set(elsewhere ${WORK}/elsewhere)
set(WORK ${WORK}/game)
include(${CMAKE_CURRENT_LIST_DIR}/../support/RunChecked.cmake)

# save(MODEL): the layout program writes a save of one prop of MODEL onto ObjectSave.bin.
macro(save model)
  file(WRITE ${WORK}/layout.json "{\"version\": 1, \"records\": [{\"model\": ${model}, \"room\": 0, \
\"position\": {\"x\": 1, \"y\": 2, \"z\": 3}, \"rotation\": {\"x\": 0, \"y\": 0, \"z\": 0, \"w\": 1}}]}")
  run_checked(${LAYOUT} 0 from-json layout.json -o ObjectSave.bin)
endmacro()

function(expect_link name)
  if(NOT IS_SYMLINK ${WORK}/${name})
    message(FATAL_ERROR "${name} is no longer the link it was")
  endif()
endfunction()

save(1)
save(2)
save(3)
save(4)  # keeps the layouts of models 1, 2 and 3 as ObjectSave.bin.1, .2 and .3
file(READ ${WORK}/ObjectSave.bin.1 first HEX)

# Copy 1 moved elsewhere, a link in its place; a link to a file of the player's at the next number.
file(RENAME ${WORK}/ObjectSave.bin.1 ${elsewhere}/first.bin)
file(CREATE_LINK ../elsewhere/first.bin ${WORK}/ObjectSave.bin.1 SYMBOLIC)
file(WRITE ${elsewhere}/precious.bin "the player's")
file(CREATE_LINK ../elsewhere/precious.bin ${WORK}/ObjectSave.bin.4 SYMBOLIC)

save(5)  # kept as ObjectSave.bin.5: 4 is taken
expect_said("the layout it replaced is kept as ObjectSave.bin.5")
save(6)  # kept as ObjectSave.bin.6; ObjectSave.bin.2, the oldest kept, goes
save(7)  # kept as ObjectSave.bin.7; ObjectSave.bin.3 goes

expect_link(ObjectSave.bin.1)
expect_link(ObjectSave.bin.4)
file(READ ${elsewhere}/first.bin still HEX)
if(NOT still STREQUAL first)
  message(FATAL_ERROR "the file that ObjectSave.bin.1 leads to changed")
endif()
file(READ ${elsewhere}/precious.bin precious)
if(NOT precious STREQUAL "the player's")
  message(FATAL_ERROR "the file that ObjectSave.bin.4 leads to changed")
endif()
foreach(gone 2 3)
  if(EXISTS ${WORK}/ObjectSave.bin.${gone})
    message(FATAL_ERROR "ObjectSave.bin.${gone}, older than the last three kept, is still there")
  endif()
endforeach()

run_checked(${LAYOUT} 0 history)
foreach(line "ObjectSave.bin.7  " "ObjectSave.bin.6  " "ObjectSave.bin.5  "
             "not kept by SAVE, left as they are: ObjectSave.bin.1, ObjectSave.bin.4")
  expect_said("${line}")
endforeach()

# A restore and its undo, as the program says it.
run_checked(${LAYOUT} 0 restore 5)
expect_said("the layout it replaced is ObjectSave.bin.8 (layout restore 8 puts it back)")
run_checked(${LAYOUT} 0 restore 8)
run_checked(${LAYOUT} 0 history)
foreach(line "ObjectSave.bin.9  " "ObjectSave.bin.7  " "ObjectSave.bin.6  ")
  expect_said("${line}")
endforeach()
