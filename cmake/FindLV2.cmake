# The LV2 format's C headers (Debian: lv2-dev), header-only: nothing is linked.
# Sets LV2_FOUND and defines the interface target LV2::headers. A cross
# compiler does not search the build machine's /usr/include and must not get
# all of it, so it gets a folder that holds only the lv2/ headers.
if(CMAKE_CROSSCOMPILING)
  find_path(LV2_INCLUDE_DIR lv2/core/lv2.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
else()
  find_path(LV2_INCLUDE_DIR lv2/core/lv2.h)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(LV2 REQUIRED_VARS LV2_INCLUDE_DIR)
if(LV2_FOUND AND NOT TARGET LV2::headers)
  set(_lt_lv2_dir ${LV2_INCLUDE_DIR})
  if(CMAKE_CROSSCOMPILING)
    set(_lt_lv2_dir ${CMAKE_BINARY_DIR}/lv2-include)
    file(MAKE_DIRECTORY ${_lt_lv2_dir})
    file(CREATE_LINK ${LV2_INCLUDE_DIR}/lv2 ${_lt_lv2_dir}/lv2 SYMBOLIC)
  endif()
  add_library(LV2::headers INTERFACE IMPORTED)
  target_include_directories(LV2::headers SYSTEM INTERFACE ${_lt_lv2_dir})
endif()
