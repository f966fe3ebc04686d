# CPack pre-build script: strips the modules (VST 3, CLAP and LV2) in the staged package tree, as
# Debian's tools do for shared objects (the install rules copy the built file,
# which keeps its symbol table). Runs with CPACK_TEMPORARY_INSTALL_DIRECTORY set.
if(NOT CPACK_LT_STRIP)
  return()
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(modules "")
foreach(file IN LISTS files)
  if(file MATCHES "\\.vst3/Contents/[^/]+-(linux/[^/]+\\.so|win/[^/]+\\.vst3)$" OR file MATCHES "\\.lv2/[^/]+\\.(so|dll)$"
     OR file MATCHES "/clap/[^/]+\\.clap$" OR file MATCHES "/CLAP/[^/]+\\.clap$")
    list(APPEND modules "${file}")
  endif()
endforeach()
if(NOT modules)
  message(FATAL_ERROR "no module found to strip in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(module IN LISTS modules)
  execute_process(COMMAND "${CPACK_LT_STRIP}" --strip-unneeded --remove-section=.comment
                          --remove-section=.note "${module}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${module}")
  endif()
endforeach()
