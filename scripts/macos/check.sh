#!/bin/sh
# Compile-and-link check of the macOS x86-64 module without an Apple SDK:
# builds the bundle with clang 14 and ld64.lld against the minimal sysroot in
# cmake/darwin, then checks the Mach-O file (a bundle, x86-64, only libSystem,
# exactly the four exports) and the bundle layout (Info.plist, PkgInfo,
# moduleinfo.json). Usage: check.sh [build-dir] [reference moduleinfo.json]
# The reference, when given (e.g. the Linux bundle's, which the tests compare
# with its factory), must equal the macOS bundle's file byte for byte.
# Prints failures and a summary line; every check is listed in check.log in the
# build folder.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/common.sh"
build=${1:-$root/build-macos}
reference=${2:-}
name=lanterfell_trem
bundle=$build/$name.vst3
binary=$bundle/Contents/MacOS/$name
failures=0
mkdir -p "$build"
report=$build/check.log
: >"$report"
fail() { echo "FAIL: $*" | tee -a "$report"; failures=$((failures + 1)); }
pass() { echo "ok: $*" >>"$report"; }

# Nothing from the build machine's library path may reach the link.
unset LIBRARY_PATH
log=$build/build.log
: >"$log"
lt_quiet "$log" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLT_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/darwin-check.cmake"
lt_quiet "$log" cmake --build "$build" -j "$lt_jobs"

# The stub must refuse what it does not list, or the link proves nothing.
probe=$build/stub-probe
mkdir -p "$probe"
printf 'int puts(const char*);\nint probe(void) { return puts("x"); }\n' >"$probe/probe.c"
if clang-14 --target=x86_64-apple-macos10.13 -isysroot "$root/cmake/darwin" -fuse-ld=lld -bundle \
     "$probe/probe.c" -o "$probe/probe" 2>"$probe/link.log"; then
  fail "a call to puts linked against the stub libSystem"
else
  pass "the stub libSystem refuses an unlisted import"
fi

header=$(llvm-objdump --macho --private-header "$binary")
echo "$header" | grep -q 'X86_64 .* BUNDLE ' && pass "Mach-O x86-64 bundle" || fail "not an x86-64 Mach-O bundle: $header"

dylibs=$(llvm-objdump --macho --dylibs-used "$binary" | tail -n +2 | sed 's/^[[:space:]]*//; s/ (.*//')
[ "$dylibs" = "/usr/lib/libSystem.B.dylib" ] && pass "links libSystem only" || fail "libraries used: $dylibs"

expected="_GetPluginFactory _TCharToD _bundleEntry _bundleExit"
exports=$(llvm-nm --extern-only --defined-only --just-symbol-name "$binary" | sort | tr '\n' ' ' | sed 's/ $//')
[ "$exports" = "$expected" ] && pass "symbol table exports: $exports" || fail "symbol table exports: $exports"
trie=$(llvm-objdump --macho --exports-trie "$binary" | awk '$1 ~ /^0x/ { print $2 }' | sort | tr '\n' ' ' | sed 's/ $//')
[ "$trie" = "$expected" ] && pass "export trie: $trie" || fail "export trie: $trie"

imports=$(llvm-nm --undefined-only --just-symbol-name "$binary" | tr '\n' ' ')
echo "imports: $imports" >>"$report"

for file in Info.plist PkgInfo MacOS/$name Resources/moduleinfo.json; do
  [ -f "$bundle/Contents/$file" ] && pass "Contents/$file" || fail "missing Contents/$file"
done
[ "$(cat "$bundle/Contents/PkgInfo")" = "BNDL????" ] && pass "PkgInfo BNDL????" || fail "PkgInfo: $(cat "$bundle/Contents/PkgInfo")"

# The value on the line after <key>name</key>, as the skeleton writes it.
plist_value() {
  sed -n "/<key>$1<\/key>/{n;s/.*<string>\(.*\)<\/string>.*/\1/p;}" "$bundle/Contents/Info.plist"
}
for entry in CFBundlePackageType=BNDL CFBundleExecutable=$name CFBundleIdentifier=example.velmorin.$name \
             CFBundleVersion=1.3.0.1 CFBundleShortVersionString=1.3.0.1; do
  key=${entry%%=*}
  want=${entry#*=}
  got=$(plist_value "$key")
  [ "$got" = "$want" ] && pass "Info.plist $key $got" || fail "Info.plist $key is '$got', not '$want'"
done

if [ -n "$reference" ]; then
  cmp -s "$reference" "$bundle/Contents/Resources/moduleinfo.json" \
    && pass "moduleinfo.json equals $reference" || fail "moduleinfo.json differs from $reference"
fi

[ "$failures" -eq 0 ] && echo "macOS link check passed (each check: $report)" ||
  echo "macOS link check: $failures failure(s) (list: $report)"
[ "$failures" -eq 0 ]
