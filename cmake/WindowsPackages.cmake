# The Windows installer (NSIS) and a zip of the same files, by one target:
#   cmake --build --preset windows --target windows-packages
# They go to the build folder as attractor-VERSION-setup.exe and
# attractor-VERSION-windows.zip.
find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
  message(STATUS "No makensis: the Windows installer is left out")
  return()
endif()
# Each file packaged: the built program or the source text, and its name in
# the package. The programs go stripped (the build folder's keep their debug
# information for debugging), the texts with Windows' line endings.
set(package_programs
  "$<TARGET_FILE:attractor>|attractor.exe"
  "$<TARGET_FILE:attractor-layers>|attractor-layers.exe"
  "$<TARGET_FILE:attractor-sim>|attractor-sim.exe")
set(package_texts
  "${PROJECT_SOURCE_DIR}/README.md|README.txt"
  "${PROJECT_SOURCE_DIR}/LICENSE|LICENSE.txt")
# The zip's folder is also where the installer takes its files from.
set(zip_folder ${PROJECT_BINARY_DIR}/windows-package/attractor-${PROJECT_VERSION})
set(ATTRACTOR_INSTALL_FILES "")
set(ATTRACTOR_UNINSTALL_FILES "")
set(package_copies "")
foreach(entry IN LISTS package_programs package_texts)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 from)
  list(GET parts 1 name)
  string(APPEND ATTRACTOR_INSTALL_FILES "  File \"/oname=${name}\" \"${zip_folder}/${name}\"\n")
  string(APPEND ATTRACTOR_UNINSTALL_FILES "  Delete \"$INSTDIR\\${name}\"\n")
  if(entry IN_LIST package_programs)
    list(APPEND package_copies COMMAND ${CMAKE_STRIP} --strip-all -o ${zip_folder}/${name} ${from})
  else()
    list(APPEND package_copies COMMAND ${CMAKE_COMMAND} -DFROM=${from} -DTO=${zip_folder}/${name} -P
         ${PROJECT_SOURCE_DIR}/cmake/CopyWithCrlf.cmake)
  endif()
endforeach()
set(ATTRACTOR_SETUP ${PROJECT_BINARY_DIR}/attractor-${PROJECT_VERSION}-setup.exe)
set(ATTRACTOR_ZIP ${PROJECT_BINARY_DIR}/attractor-${PROJECT_VERSION}-windows.zip)
set(ATTRACTOR_ICON ${PROJECT_SOURCE_DIR}/data/icons/attractor.ico)
configure_file(${PROJECT_SOURCE_DIR}/programs/windows/Installer.nsi.in ${PROJECT_BINARY_DIR}/Installer.nsi.in @ONLY)
# The built files' names are known only at generation.
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/Installer.nsi INPUT ${PROJECT_BINARY_DIR}/Installer.nsi.in)
add_custom_command(
  OUTPUT ${ATTRACTOR_SETUP} ${ATTRACTOR_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/windows-package
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder}
  ${package_copies}
  COMMAND ${MAKENSIS} -V2 -NOCD ${PROJECT_BINARY_DIR}/Installer.nsi
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/windows-package
          ${CMAKE_COMMAND} -E tar cf ${ATTRACTOR_ZIP} --format=zip attractor-${PROJECT_VERSION}
  DEPENDS attractor attractor-layers attractor-sim ${PROJECT_BINARY_DIR}/Installer.nsi ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/cmake/CopyWithCrlf.cmake
          ${ATTRACTOR_ICON}
  COMMENT "Making the Windows installer and zip")
add_custom_target(windows-packages DEPENDS ${ATTRACTOR_SETUP} ${ATTRACTOR_ZIP})
