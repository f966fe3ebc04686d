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
