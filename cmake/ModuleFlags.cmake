# Compile rules for everything that goes into the plug-in module.
# They live on an interface target rather than in global flags, so that test and
# tool code (GoogleTest, JUCE) keeps its own defaults.
add_library(lanterfell_flags INTERFACE)

if(MSVC)
  # /fp:precise never contracts into FMA on x64 unless /fp:contract is given.
  target_compile_options(lanterfell_flags INTERFACE /W4 /fp:precise /GR- /EHs-c- /D_HAS_EXCEPTIONS=0)
else()
  target_compile_options(lanterfell_flags INTERFACE
    -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion
    -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fvisibility=hidden -fvisibility-inlines-hidden
    # The signal path is bit-exact across platforms: every float operation is
    # rounded as written, never fused or reassociated.
    -ffp-contract=off -fno-fast-math)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(lanterfell_flags INTERFACE -Wno-unused-command-line-argument)
  endif()
endif()

# The link rules every plug-in binary shares, whatever its format: only the
# names in the platform's export list (the files <prefix>windows.def,
# <prefix>macos.exp and <prefix>linux.map in the format's folder `dir`), nothing at
# run time but the system's C and math libraries, immediate binding and no
# executable stack. A fourth argument HOST_IMPORTS leaves names open on Linux
# for the loading program to provide (the Audio Unit's test build, whose
# CoreFoundation comes from the test host).
function(lanterfell_link_plugin target dir name)
  if(WIN32)
    target_sources(${target} PRIVATE ${dir}/${name}windows.def)
    if(MINGW)
      # Only system DLLs at run time: KERNEL32 and msvcrt.
      target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    endif()
  elseif(APPLE)
    set(list ${dir}/${name}macos.exp)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list})
    # The C++ library's headers are used, its library is not: drop the
    # dependency the compiler driver adds.
    target_link_options(${target} PRIVATE "LINKER:-exported_symbols_list,${list}" "LINKER:-dead_strip_dylibs")
  else()
    set(map ${dir}/${name}linux.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
    target_link_options(${target} PRIVATE
      "LINKER:--version-script=${map}" "LINKER:-z,noexecstack"
      "LINKER:-z,relro" "LINKER:-z,now" "LINKER:--as-needed"
      -static-libgcc -static-libstdc++)
    # Sanitizer runtimes live in the program that loads the module, so under
    # LT_SANITIZE the module's references to them stay open until it is loaded.
    if(NOT LT_SANITIZE AND NOT "${ARGV3}" STREQUAL "HOST_IMPORTS")
      target_link_options(${target} PRIVATE "LINKER:-z,defs")
    endif()
    target_link_libraries(${target} PRIVATE m)
  endif()
endfunction()
