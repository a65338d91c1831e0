# tessal_version_resource(TARGET FILE_NAME FILE_TYPE DESCRIPTION): gives the Windows image TARGET,
# shipped as FILE_NAME, the version resource a player sees in the file's properties: the
# project's version and name, FILE_TYPE (VFT_DLL, VFT_APP) and DESCRIPTION.
function(tessal_version_resource target file_name file_type description)
  set(RESOURCE_FILE_NAME ${file_name})
  get_filename_component(RESOURCE_INTERNAL_NAME ${file_name} NAME_WE)
  set(RESOURCE_FILE_TYPE ${file_type})
  set(RESOURCE_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${RESOURCE_INTERNAL_NAME}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # For the package's test, which reads the resource back.
  set_target_properties(${target} PROPERTIES TESSAL_FILE_DESCRIPTION "${description}")
endfunction()
