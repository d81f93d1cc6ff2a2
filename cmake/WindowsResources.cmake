# The version resource and the project's icon, for each Windows program.
enable_language(RC)
function(attractor_windows_resources target description)
  set(ATTRACTOR_RESOURCE_NAME ${target})
  set(ATTRACTOR_RESOURCE_DESCRIPTION "${description}")
  set(ATTRACTOR_ICON ${PROJECT_SOURCE_DIR}/data/icons/attractor.ico)
  configure_file(${PROJECT_SOURCE_DIR}/programs/windows/Resources.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
