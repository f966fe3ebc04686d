# The include rule's own check: a small tree with one of each kind of fault
# beside allowed includes must give exactly these faults, and fail.
cmake_policy(VERSION 3.25)
set(expected
  "clap/plugin.cpp: includes ../../outside/factory_presets.h (outside src)"
  "clap/plugin.cpp: includes factory_presets.h (found nowhere)"
  "clap/plugin.cpp: includes lv2/ports.h (lv2)"
  "clap/plugin.cpp: includes vst3/interfaces.h (vst3)"
  "core/core.h: includes vst3/interfaces.h (vst3)"
  "dsp/engine.h: includes mystery.h (found nowhere)"
  "extra/stray.h: in no layer (extra)"
  "params/rules.h: includes module_texts.h (vst3)")

set(fixture ${CMAKE_CURRENT_LIST_DIR}/fixture)
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${fixture}/src -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree that breaks the rule:\n${out}")
endif()
string(REGEX MATCHALL "[a-z0-9_]+/[a-z0-9_./]+: [^\n]+" found "${out}")
list(SORT found)
if(NOT found STREQUAL expected)
  list(JOIN expected "\n  " e)
  list(JOIN found "\n  " f)
  message(FATAL_ERROR "expected the faults\n  ${e}\nbut the check reported\n  ${f}")
endif()
message("the check reports each fault of the tree and fails")
