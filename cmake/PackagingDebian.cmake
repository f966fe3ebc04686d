# CPack pre-build script for the .deb: the Depends field from dpkg-shlibdeps
# over the staged plug-in binaries, as CPack's own SHLIBDEPS switch would give
# it, without the postinst and postrm scripts that switch adds (they would call
# ldconfig for the CLAP file, which lies in /usr/lib/clap, off the linker's
# path). Runs after PackagingStrip.cmake, in the DEB generator only.
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR NOT CPACK_LT_SHLIBDEPS)
  return()
endif()
find_program(LT_SHLIBDEPS dpkg-shlibdeps REQUIRED)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(binaries "")
foreach(file IN LISTS files)
  if(file MATCHES "\\.(so|clap)$")
    list(APPEND binaries "${file}")
  endif()
endforeach()
if(NOT binaries)
  message(FATAL_ERROR "no plug-in binary found in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
# dpkg-shlibdeps wants a debian/control file and a DEBIAN folder beside the tree.
set(work "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/../lt-shlibdeps")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/debian" "${work}/DEBIAN")
file(WRITE "${work}/debian/control" "")
set(paths "")
foreach(binary IN LISTS binaries)
  list(APPEND paths "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${binary}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C "${LT_SHLIBDEPS}" --ignore-missing-info -O ${paths}
                WORKING_DIRECTORY "${work}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${work}")
if(NOT status EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
