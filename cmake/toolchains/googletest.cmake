# GoogleTest for a cross build: no package exists for the target, so it is
# built from the distribution's sources with the target's compiler. It defines
# the same GTest::gtest, GTest::gtest_main, GTest::gmock and GTest::gmock_main
# targets as find_package(GTest).
set(LT_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${LT_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${LT_GOOGLETEST_SOURCE_DIR} (Debian: googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${LT_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
