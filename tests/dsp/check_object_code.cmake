# Checks the disassembly of BINARY (the module or the engine library) with OBJDUMP:
#  - no fused multiply-add instruction anywhere, since that would change the
#    rounding of the engine's arithmetic;
#  - no call and no jump out of the function inside tremoloProcess and the
#    block functions it hands blocks to, whose per-sample loops must neither
#    call a library function nor a helper; tremoloProcess may only call or
#    jump to those block functions.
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

# The per-sample work runs in tremoloProcess and in the block functions it may
# hand a block to (runBlock of a wider instruction set, compiled apart because
# code for it cannot be inlined into baseline code). Itanium mangling of
# tremoloProcess(tremoloEngine&, float const*, float*, int); Mach-O adds a
# leading underscore. The block functions are internal, named ...runBlock...
set(fn_regex "<_?_Z14tremoloProcessR13tremoloEnginePKfPfi>:")
set(block_regex "<_?_ZN[^>]*8runBlock[^>]*>")
string(REGEX MATCH "${fn_regex}" found "${disasm}")
if(NOT found)
  message(FATAL_ERROR "tremoloProcess not found in the disassembly of ${BINARY} (stripped?)")
endif()

string(REPLACE ";" "\\;" disasm "${disasm}")
string(REPLACE "\n" ";" lines "${disasm}")
set(current "")
set(count 0)
set(blocks "")
set(bad "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ (<.*>):$")
    set(label "${CMAKE_MATCH_1}")
    if(line MATCHES "${fn_regex}")
      set(current "tremoloProcess")
    elseif(label MATCHES "^${block_regex}$")
      set(current "block")
      list(APPEND blocks "${label}")
    else()
      set(current "")
    endif()
    # Jumps may only stay inside the function being checked.
    string(REGEX REPLACE "^<(.*)>$" "\\1" self "${label}")
    string(REGEX REPLACE "([][+*.?^$()|\\\\])" "\\\\\\1" self "${self}")
    continue()
  endif()
  if(current STREQUAL "" OR line STREQUAL "")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  set(to_block FALSE)
  if(current STREQUAL "tremoloProcess" AND line MATCHES "${block_regex}")
    set(to_block TRUE)
  endif()
  if(line MATCHES "[ \t]call")
    if(NOT to_block)
      string(APPEND bad "${line}\n")
    endif()
  elseif(line MATCHES "[ \t]jmp")
    if(NOT to_block AND NOT line MATCHES "<${self}(\\+0x[0-9a-f]+)?>")
      string(APPEND bad "${line}\n")
    endif()
  endif()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "tremoloProcess has no instructions in ${BINARY}")
endif()
if(bad)
  message(FATAL_ERROR "tremoloProcess or a block function leaves the engine's code:\n${bad}")
endif()
list(LENGTH blocks nblocks)
message(STATUS "${BINARY}: no FMA; tremoloProcess and ${nblocks} block function(s), ${count} instructions, no call but to a block function")
