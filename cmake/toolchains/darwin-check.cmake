# Link check of the universal macOS module (x86_64 and arm64 slices) without an
# Apple SDK: Debian's clang 14 and ld64.lld against the minimal sysroot in
# cmake/darwin, whose libSystem.tbd lists only what the module may import. It
# builds the bundle; it cannot run it. On a Mac, configure without this file
# (and with CMAKE_OSX_ARCHITECTURES "x86_64;arm64"): the native SDK and
# toolchain apply.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_OSX_ARCHITECTURES x86_64 arm64)
# The x86_64 slice's minimum; clang raises the arm64 slice's to 11.0, the first
# macOS on arm64.
set(CMAKE_OSX_DEPLOYMENT_TARGET 10.13)
set(CMAKE_OSX_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../darwin)

set(LT_DARWIN_TRIPLE x86_64-apple-macos10.13)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${LT_DARWIN_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${LT_DARWIN_TRIPLE})

# libc++'s headers from Debian; its library is not linked (the module uses
# none of it), so a use of it fails the link like any other import.
set(LT_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++ -nostdinc++ -isystem ${LT_LIBCXX_INCLUDE}")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib++ -Wno-unused-command-line-argument")
endforeach()

# With more than one -arch the compiler driver builds each slice apart and
# joins them with a program named lipo, which it looks for on its -B path
# first: LLVM's, under that name, in the build folder.
find_program(LT_LLVM_LIPO NAMES llvm-lipo-14 llvm-lipo REQUIRED)
set(LT_DARWIN_TOOLS ${CMAKE_BINARY_DIR}/darwin-tools)
file(MAKE_DIRECTORY ${LT_DARWIN_TOOLS})
file(CREATE_LINK ${LT_LLVM_LIPO} ${LT_DARWIN_TOOLS}/lipo SYMBOLIC)
string(APPEND CMAKE_C_FLAGS_INIT " -B${LT_DARWIN_TOOLS}")
string(APPEND CMAKE_CXX_FLAGS_INIT " -B${LT_DARWIN_TOOLS}")
# Objects are universal too, which an ar archive cannot index: static
# libraries are made by LLVM's libtool, one archive per slice inside one file.
find_program(LT_LLVM_LIBTOOL NAMES llvm-libtool-darwin-14 llvm-libtool-darwin REQUIRED)
foreach(lang C CXX)
  set(CMAKE_${lang}_CREATE_STATIC_LIBRARY "${LT_LLVM_LIBTOOL} -static -o <TARGET> <OBJECTS>")
endforeach()

find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool-14 llvm-install-name-tool)
# Compiler checks compile only: there is no C start-up code to link against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH ${CMAKE_OSX_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
