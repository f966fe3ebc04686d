# The CoreFoundation and AudioToolbox stand-in that the Audio Unit's Linux
# test module binds to (cf_standin.h): one shared library for every test,
# fuzz target and benchmark that loads the module, so that the objects the
# module makes and the ones the test looks at are counted in one place.
include_guard(GLOBAL)
add_library(lt_cf_standin SHARED ${CMAKE_CURRENT_LIST_DIR}/cf_standin.cpp ${CMAKE_CURRENT_LIST_DIR}/cf_standin.h)
target_include_directories(lt_cf_standin PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
set_target_properties(lt_cf_standin PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
