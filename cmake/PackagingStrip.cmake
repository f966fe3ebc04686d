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
# The little-endian 32-bit number at byte `offset` of `file`.
function(lt_read_u32 file offset out)
  file(READ "${file}" hex OFFSET ${offset} LIMIT 4 HEX)
  string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" hex "${hex}")
  math(EXPR value "0x${hex}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

foreach(module IN LISTS modules)
  # strip writes the time it runs (or SOURCE_DATE_EPOCH) into a Windows
  # module's header; the .zip and the installer are staged apart, so a module
  # keeps its own link time and both hold the same bytes.
  set(epoch "")
  file(READ "${module}" magic LIMIT 2 HEX)
  if(magic STREQUAL "4d5a" AND "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    lt_read_u32("${module}" 60 header)
    math(EXPR stamp_offset "${header} + 8")
    lt_read_u32("${module}" ${stamp_offset} stamp)
    set(epoch "SOURCE_DATE_EPOCH=${stamp}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${epoch} "${CPACK_LT_STRIP}" --strip-unneeded --remove-section=.comment
                          --remove-section=.note "${module}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${module}")
  endif()
endforeach()
