# open_zip(FOLDER): the players' zip ${ZIP} opened afresh into FOLDER, as a player would unpack
# it; fails when there is no zip or it cannot be opened.
function(open_zip folder)
  if(NOT EXISTS "${ZIP}")
    message(FATAL_ERROR "no package at ${ZIP}")
  endif()
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ZIP}" WORKING_DIRECTORY "${folder}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ZIP} cannot be opened as a zip")
  endif()
endfunction()
