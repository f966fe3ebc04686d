# Checks the disassembly of BINARY (the module or the engine library) with OBJDUMP:
#  - no fused multiply-add instruction anywhere, since that would change the
#    rounding of the engine's arithmetic;
#  - no call (and no jump out of the function) inside tremoloProcess, whose
#    per-sample loop must neither call a library function nor a helper.
# tremoloProcess is hidden but stays in the symbol table of unstripped builds.
if(NOT OBJDUMP OR NOT BINARY)
  message(FATAL_ERROR "usage: cmake -DOBJDUMP=<objdump> -DBINARY=<file> -P check_object_code.cmake")
endif()

execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${BINARY}
  OUTPUT_VARIABLE disasm RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${BINARY}: ${err}")
endif()

string(REGEX MATCHALL "[^\n]*vf(n?)m(add|sub)[^\n]*" fma_lines "${disasm}")
if(fma_lines)
  list(JOIN fma_lines "\n" shown)
  message(FATAL_ERROR "FMA instructions in ${BINARY}:\n${shown}")
endif()

# Itanium mangling of tremoloProcess(tremoloEngine&, float const*, float*, int);
# Mach-O adds a leading underscore.
set(fn_regex "<_?_Z14tremoloProcessR13tremoloEnginePKfPfi>:")
string(REGEX MATCH "${fn_regex}" found "${disasm}")
if(NOT found)
  message(FATAL_ERROR "tremoloProcess not found in the disassembly of ${BINARY} (stripped?)")
endif()

string(REPLACE ";" "\\;" disasm "${disasm}")
string(REPLACE "\n" ";" lines "${disasm}")
set(inside FALSE)
set(count 0)
set(bad "")
foreach(line IN LISTS lines)
  if(NOT inside)
    if(line MATCHES "${fn_regex}")
      set(inside TRUE)
    endif()
    continue()
  endif()
  if(line MATCHES "^[0-9a-fA-F]+ <.*>:$" OR line STREQUAL "")
    break()
  endif()
  math(EXPR count "${count} + 1")
  if(line MATCHES "[ \t]call")
    string(APPEND bad "${line}\n")
  elseif(line MATCHES "[ \t]jmp" AND NOT line MATCHES "<_?_Z14tremoloProcessR13tremoloEnginePKfPfi(\\+0x[0-9a-f]+)?>")
    string(APPEND bad "${line}\n")
  endif()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "tremoloProcess has no instructions in ${BINARY}")
endif()
if(bad)
  message(FATAL_ERROR "tremoloProcess leaves the function:\n${bad}")
endif()
message(STATUS "${BINARY}: no FMA; tremoloProcess, ${count} instructions, no call")
