# Checks the disassembly of BINARY (the module or the engine library) with OBJDUMP:
#  - no fused multiply-add instruction anywhere, since that would change the
#    rounding of the engine's arithmetic;
#  - no call or jump from tremoloProcess, tremoloProcessChannelList and the block
#    functions they hand blocks to, other than among themselves: their
#    per-sample loops must neither call a library function nor a helper.
# Both are hidden but stay in the symbol table of unstripped builds.
if(NOT OBJDUMP OR NOT BINARY)
  message(FATAL_ERROR "usage: cmake -DOBJDUMP=<objdump> -DBINARY=<file> -P check_object_code.cmake")
endif()

execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${BINARY}
  OUTPUT_VARIABLE disasm RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${BINARY}: ${err}")
endif()

# x86-64: vfmadd..., vfnmsub...; arm64: fmadd, fnmsub, and the vector fmla, fmls.
string(REGEX MATCHALL "[^\n]*(vf(n?)m(add|sub)|[ \t]f(n?)m(add|sub|la|ls)[ \t])[^\n]*" fma_lines "${disasm}")
if(fma_lines)
  list(JOIN fma_lines "\n" shown)
  message(FATAL_ERROR "FMA instructions in ${BINARY}:\n${shown}")
endif()

# The per-sample work runs in tremoloProcess, tremoloProcessChannelList and in the
# block functions they may hand a block to (one entry per instruction set and
# the reference, each with its general block apart, for one channel and for a
# channel list), including the parts the compiler splits off them (.part.N,
# .cold, .isra.N). Calls and jumps must stay among these. Itanium mangling of
# tremoloProcess(tremoloEngine&, float const*, float*, int) and of
# tremoloProcessChannelList(tremoloEngine&, float const* const*, float* const*,
# int, int); Mach-O adds a leading underscore. The block functions are
# internal, named runBlock followed by their kind (runBlockSse2,
# runBlockGeneralAvx2, ...).
set(suffix "(\\.[a-z]+(\\.[0-9]+)?)*")
set(fn_regex "_?_Z(14tremoloProcessR13tremoloEnginePKfPfi|25tremoloProcessChannelListR13tremoloEnginePKPKfPKPfii)${suffix}")
set(block_regex "_?_ZN[^>]*[0-9]+runBlock[A-Za-z0-9]*${suffix}")
set(engine_regex "<(${fn_regex}|${block_regex})(\\+0x[0-9a-f]+)?>")
string(REGEX MATCH "<_?_Z14tremoloProcessR13tremoloEnginePKfPfi>:" found "${disasm}")
if(NOT found)
  message(FATAL_ERROR "tremoloProcess not found in the disassembly of ${BINARY} (stripped?)")
endif()
string(REGEX MATCH "<_?_Z25tremoloProcessChannelListR13tremoloEnginePKPKfPKPfii>:" found "${disasm}")
if(NOT found)
  message(FATAL_ERROR "tremoloProcessChannelList not found in the disassembly of ${BINARY} (stripped?)")
endif()

string(REPLACE ";" "\\;" disasm "${disasm}")
string(REPLACE "\n" ";" lines "${disasm}")
set(inside FALSE)
set(count 0)
set(functions "")
set(bad "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ <(.*)>:$")
    set(label "${CMAKE_MATCH_1}")
    if(label MATCHES "^(${fn_regex}|${block_regex})$")
      set(inside TRUE)
      list(APPEND functions "${label}")
    else()
      set(inside FALSE)
    endif()
    continue()
  endif()
  if(NOT inside OR line STREQUAL "")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  # x86-64 call and jmp; arm64 b, b.cond, cbz, tbz and kin, bl, br, blr.
  if(line MATCHES "[ \t](call|jmp)|[ \t](b|b\\.[a-z]+|cbn?z|tbn?z|bl|br|blr)[ \t]" AND NOT line MATCHES "${engine_regex}")
    string(APPEND bad "${line}\n")
  endif()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "tremoloProcess has no instructions in ${BINARY}")
endif()
if(bad)
  message(FATAL_ERROR "the engine's block code calls or jumps elsewhere:\n${bad}")
endif()
list(JOIN functions ", " shown)
message(STATUS "${BINARY}: no FMA; ${count} instructions in ${shown}; no call or jump out of them")
