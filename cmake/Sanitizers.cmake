# Sanitizer builds. LT_SANITIZE=address instruments everything the build
# compiles, the module included, with AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer; LT_SANITIZE=thread with ThreadSanitizer. Every finding stops
# the program, so a test that meets one fails. The fuzz build (LT_BUILD_FUZZ)
# adds libFuzzer's coverage instrumentation to the same code.
set(LT_SANITIZE "" CACHE STRING "Sanitizer build: address (with undefined and leak), thread, or empty")
set_property(CACHE LT_SANITIZE PROPERTY STRINGS "" address thread)

if(LT_SANITIZE STREQUAL "address")
  set(_lt_sanitizers address,undefined)
  # Not the function-type check: a host calls every interface method through its
  # own declaration of the table (FUnknown's, for the first three slots), which
  # the binary interface allows and that check reports.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(_lt_sanitizers_off -fno-sanitize=function)
  endif()
elseif(LT_SANITIZE STREQUAL "thread")
  set(_lt_sanitizers thread)
elseif(NOT LT_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LT_SANITIZE is address, thread or empty, not '${LT_SANITIZE}'")
endif()

if(LT_SANITIZE)
  if(MSVC OR WIN32 OR APPLE)
    message(FATAL_ERROR "LT_SANITIZE is supported for the Linux build only")
  endif()
  # Frame pointers and line tables for readable reports.
  add_compile_options(-fsanitize=${_lt_sanitizers} ${_lt_sanitizers_off} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${_lt_sanitizers} ${_lt_sanitizers_off})
endif()

if(LT_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LT_BUILD_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  # Coverage only; the fuzz drivers themselves link libFuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
