# The Windows installer (NSIS) and a zip of the same files, by one target:
#   cmake --build --preset windows --target windows-packages
# They go to the build folder as attractor-VERSION-setup.exe and
# attractor-VERSION-windows.zip.
find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
  message(STATUS "No makensis: the Windows installer is left out")
  return()
endif()
# Each file installed: the built file or the source, and its installed name.
set(package_files
  "$<TARGET_FILE:attractor>|attractor.exe"
  "$<TARGET_FILE:attractor-layers>|attractor-layers.exe"
  "$<TARGET_FILE:attractor-sim>|attractor-sim.exe"
  "${PROJECT_SOURCE_DIR}/README.md|README.txt"
  "${PROJECT_SOURCE_DIR}/LICENSE|LICENSE.txt")
set(ATTRACTOR_INSTALL_FILES "")
set(ATTRACTOR_UNINSTALL_FILES "")
set(zip_folder ${PROJECT_BINARY_DIR}/windows-package/attractor-${PROJECT_VERSION})
set(zip_copies "")
foreach(entry IN LISTS package_files)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 from)
  list(GET parts 1 name)
  string(APPEND ATTRACTOR_INSTALL_FILES "  File \"/oname=${name}\" \"${from}\"\n")
  string(APPEND ATTRACTOR_UNINSTALL_FILES "  Delete \"$INSTDIR\\${name}\"\n")
  list(APPEND zip_copies COMMAND ${CMAKE_COMMAND} -E copy ${from} ${zip_folder}/${name})
endforeach()
set(ATTRACTOR_SETUP ${PROJECT_BINARY_DIR}/attractor-${PROJECT_VERSION}-setup.exe)
set(ATTRACTOR_ZIP ${PROJECT_BINARY_DIR}/attractor-${PROJECT_VERSION}-windows.zip)
set(ATTRACTOR_ICON ${PROJECT_SOURCE_DIR}/data/icons/attractor.ico)
configure_file(${PROJECT_SOURCE_DIR}/programs/windows/Installer.nsi.in ${PROJECT_BINARY_DIR}/Installer.nsi.in @ONLY)
# The built files' names are known only at generation.
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/Installer.nsi INPUT ${PROJECT_BINARY_DIR}/Installer.nsi.in)
add_custom_command(
  OUTPUT ${ATTRACTOR_SETUP} ${ATTRACTOR_ZIP}
  COMMAND ${MAKENSIS} -V2 -NOCD ${PROJECT_BINARY_DIR}/Installer.nsi
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/windows-package
  ${zip_copies}
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/windows-package
          ${CMAKE_COMMAND} -E tar cf ${ATTRACTOR_ZIP} --format=zip attractor-${PROJECT_VERSION}
  DEPENDS attractor attractor-layers attractor-sim ${PROJECT_BINARY_DIR}/Installer.nsi ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          ${ATTRACTOR_ICON}
  COMMENT "Making the Windows installer and zip")
add_custom_target(windows-packages DEPENDS ${ATTRACTOR_SETUP} ${ATTRACTOR_ZIP})
