#!/bin/sh
# Compile-and-link check of the universal macOS module without an Apple SDK:
# builds the bundle with clang 14 and ld64.lld against the minimal sysroot in
# cmake/darwin, then checks the Mach-O file (exactly an x86_64 and an arm64
# slice, each a bundle that uses only libSystem, imports only what its stub
# lists and exports exactly the four names) and the bundle layout (Info.plist,
# PkgInfo, moduleinfo.json), for the mono and the stereo VST 3 bundle
# (lanterfell_trem.vst3, lanterfell_trem_stereo.vst3); the same for the CLAP bundle lanterfell_trem.clap,
# whose slices export clap_entry alone, and the LV2 bundle's universal dylib;
# the Audio Unit lanterfell_trem.component, whose slices export its factory
# function alone and import only what the stubs of libSystem, CoreFoundation
# and AudioToolbox list, with its Info.plist read by a plist parser and
# checked key by key;
# every arm64 slice ad-hoc signed with page hashes that match its bytes. Usage: check.sh [build-dir] [reference moduleinfo.json]
# The reference, when given (e.g. the Linux bundle's, which the tests compare
# with its factory), must equal the macOS bundle's file byte for byte; the
# stereo bundle's file is held to the file of the same name in the stereo
# bundle beside the reference's.
# Prints failures and a summary line; every check is listed in check.log in the
# build folder.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/common.sh"
build=${1:-$root/build-macos}
reference=${2:-}
name=lanterfell_trem
# The VST 3 modules: each bundle's executable is named as its folder.
modules="lanterfell_trem lanterfell_trem_stereo"
bundle=$build/$name.vst3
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

slices="x86_64 arm64"

libsystem_stub=$root/cmake/darwin/usr/lib/libSystem.tbd
frameworks=$root/cmake/darwin/System/Library/Frameworks
au_stubs="$libsystem_stub $frameworks/CoreFoundation.framework/CoreFoundation.tbd
  $frameworks/AudioToolbox.framework/AudioToolbox.tbd"

# What the stubs (default: libSystem's) list for one slice's target, one name a line.
stub_symbols() {
  arch=$1; shift
  [ $# -gt 0 ] || set -- "$libsystem_stub"
  awk -v target="$arch-macos" '
    /^  - targets:/ { listed = index($0, target) > 0; next }
    /symbols:/ { collecting = 1 }
    collecting {
      line = $0; sub(/.*symbols:/, "", line); gsub(/[][,\047]/, " ", line)
      if (listed) print line
      if ($0 ~ /\]/) collecting = 0
    }' "$@" | tr -s ' ' '\n' | sed '/^$/d' | sort -u
}

# The names on standard input that the stub does not list for the slice.
stub_symbols_missing() {
  stub_symbols "$1" >"$build/stub-$1.list"
  sort -u | comm -13 "$build/stub-$1.list" - | tr '\n' ' ' | sed 's/ $//'
}

# The slices of one universal bundle executable `$1`, which must export
# exactly `$2`; `$3` names it in the report.
# `$4`, when given, lists the libraries it may use (default: libSystem only)
# and `$5` the stubs whose names it may import.
check_slices() {
binary=$1; expected=$2; what=$3
libraries=${4:-/usr/lib/libSystem.B.dylib}; stubs=${5:-$libsystem_stub}
archs=$(llvm-lipo-14 -archs "$binary" 2>&1 | sed 's/ *$//' || true)
[ "$archs" = "$slices" ] && pass "$what: universal binary: $archs" || fail "$what: slices: '$archs', expected '$slices'"
for arch in $slices; do
  # The stub must refuse what it does not list, or the link proves nothing.
  probe=$build/stub-probe-$arch
  mkdir -p "$probe"
  printf 'int puts(const char*);\nint probe(void) { return puts("x"); }\n' >"$probe/probe.c"
  if clang-14 --target=$arch-apple-macos11 -isysroot "$root/cmake/darwin" -fuse-ld=lld -bundle \
       "$probe/probe.c" -o "$probe/probe" 2>"$probe/link.log"; then
    fail "$what $arch: a call to puts linked against the stub libSystem"
  else
    pass "$what $arch: the stub libSystem refuses an unlisted import"
  fi

  header=$(llvm-objdump --macho --arch="$arch" --private-header "$binary")
  cpu=$(echo "$arch" | tr a-z A-Z)
  echo "$header" | grep -q "$cpu .* BUNDLE " && pass "$what $arch: Mach-O bundle" || fail "$what $arch: not a Mach-O bundle: $header"

  dylibs=$(llvm-objdump --macho --arch="$arch" --dylibs-used "$binary" | tail -n +2 | sed 's/^[[:space:]]*//; s/ (.*//' |
           sort | tr '\n' ' ' | sed 's/ $//')
  want_dylibs=$(echo $libraries | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
  [ "$dylibs" = "$want_dylibs" ] && pass "$what $arch: links only $dylibs" || fail "$what $arch: libraries used: $dylibs"

  exports=$(llvm-nm --arch="$arch" --extern-only --defined-only --just-symbol-name "$binary" | sort | tr '\n' ' ' | sed 's/ $//')
  [ "$exports" = "$expected" ] && pass "$what $arch: symbol table exports: $exports" || fail "$what $arch: symbol table exports: $exports"
  trie=$(llvm-objdump --macho --arch="$arch" --exports-trie "$binary" | awk '$1 ~ /^0x/ { print $2 }' | sort | tr '\n' ' ' | sed 's/ $//')
  [ "$trie" = "$expected" ] && pass "$what $arch: export trie: $trie" || fail "$what $arch: export trie: $trie"

  imports=$(llvm-nm --arch="$arch" --undefined-only --just-symbol-name "$binary" | sort -u)
  printf '%s\n' "$imports" >"$probe/imports"
  unlisted=$(stub_symbols "$arch" $stubs | comm -13 - "$probe/imports" | tr '\n' ' ')
  [ -n "$imports" ] && [ -z "$unlisted" ] && pass "$what $arch: imports only what the stub lists: $(echo $imports)" \
    || fail "$what $arch: imports not in the stub: '$unlisted'"
done
}
for m in $modules; do
  check_slices "$build/$m.vst3/Contents/MacOS/$m" "_GetPluginFactory _TCharToD _bundleEntry _bundleExit" "$m.vst3"
done
clap_bundle=$build/$name.clap
check_slices "$clap_bundle/Contents/MacOS/$name" "_clap_entry" "$name.clap"
au_bundle=$build/$name.component
check_slices "$au_bundle/Contents/MacOS/$name" "_lanterfell_trem_au_factory" "$name.component" \
  "/usr/lib/libSystem.B.dylib /System/Library/Frameworks/CoreFoundation.framework/Versions/A/CoreFoundation
   /System/Library/Frameworks/AudioToolbox.framework/Versions/A/AudioToolbox" "$au_stubs"

# The LV2 bundle: a universal dylib with the same two slices, exporting
# lv2_descriptor alone, and its data files naming it.
lv2_bundle=$build/$name.lv2
lv2_binary=$lv2_bundle/$name.dylib
lv2_archs=$(llvm-lipo-14 -archs "$lv2_binary" 2>&1 | sed 's/ *$//' || true)
[ "$lv2_archs" = "$slices" ] && pass "LV2 universal binary: $lv2_archs" || fail "LV2 slices: '$lv2_archs', expected '$slices'"
for arch in $slices; do
  header=$(llvm-objdump --macho --arch="$arch" --private-header "$lv2_binary")
  cpu=$(echo "$arch" | tr a-z A-Z)
  echo "$header" | grep -q "$cpu .* DYLIB " && pass "LV2 $arch: Mach-O dylib" || fail "LV2 $arch: not a Mach-O dylib: $header"
  id=$(llvm-objdump --macho --arch="$arch" --dylib-id "$lv2_binary" | tail -n +2 | sed 's/^[[:space:]]*//')
  [ "$id" = "@rpath/$name.dylib" ] && pass "LV2 $arch: install name $id" || fail "LV2 $arch: install name '$id'"
  dylibs=$(llvm-objdump --macho --arch="$arch" --dylibs-used "$lv2_binary" | tail -n +2 | sed 's/^[[:space:]]*//; s/ (.*//' |
           grep -v -x -F "$id")
  [ "$dylibs" = "/usr/lib/libSystem.B.dylib" ] && pass "LV2 $arch: links libSystem only" || fail "LV2 $arch: libraries used: $dylibs"
  exports=$(llvm-nm --arch="$arch" --extern-only --defined-only --just-symbol-name "$lv2_binary" | sort | tr '\n' ' ' | sed 's/ $//')
  [ "$exports" = "_lv2_descriptor" ] && pass "LV2 $arch: exports: $exports" || fail "LV2 $arch: exports: $exports"
  imports=$(llvm-nm --arch="$arch" --undefined-only --just-symbol-name "$lv2_binary" | sort -u)
  unlisted=$(printf '%s\n' "$imports" | stub_symbols_missing "$arch")
  [ -n "$imports" ] && [ -z "$unlisted" ] && pass "LV2 $arch: imports only what the stub lists: $(echo $imports)" \
    || fail "LV2 $arch: imports not in the stub: '$unlisted'"
done
for file in manifest.ttl $name.ttl; do
  [ -s "$lv2_bundle/$file" ] && pass "LV2 $file" || fail "missing LV2 $file"
done
grep -q "lv2:binary <$name.dylib>" "$lv2_bundle/manifest.ttl" && pass "LV2 manifest names $name.dylib" ||
  fail "LV2 manifest does not name $name.dylib"

# macOS loads arm64 code only with a signature whose page hashes match.
python3 "$root/scripts/macos/check_signature.py" $(for m in $modules; do echo "$build/$m.vst3/Contents/MacOS/$m"; done) \
  "$clap_bundle/Contents/MacOS/$name" "$au_bundle/Contents/MacOS/$name" "$lv2_binary" \
  >>"$report" 2>&1 && pass "arm64 slices: valid ad-hoc code signatures" || fail "arm64 slices: code signatures (see $report)"

# The value on the line after <key>name</key>, as the skeleton writes it.
plist_value() {
  sed -n "/<key>$1<\/key>/{n;s/.*<string>\(.*\)<\/string>.*/\1/p;}" "$2/Contents/Info.plist"
}
for m in $modules; do
  vst3=$build/$m.vst3
  for file in Info.plist PkgInfo MacOS/$m Resources/moduleinfo.json; do
    [ -f "$vst3/Contents/$file" ] && pass "$m.vst3: Contents/$file" || fail "$m.vst3: missing Contents/$file"
  done
  [ "$(cat "$vst3/Contents/PkgInfo")" = "BNDL????" ] && pass "$m.vst3: PkgInfo BNDL????" || fail "$m.vst3: PkgInfo: $(cat "$vst3/Contents/PkgInfo")"
  # Each bundle its own identifier: the stereo one adds .stereo.
  identifier=example.velmorin.$name
  [ "$m" = "$name" ] || identifier=$identifier.stereo
  for entry in CFBundlePackageType=BNDL CFBundleExecutable=$m CFBundleIdentifier=$identifier \
               CFBundleVersion=1.3.0.1 CFBundleShortVersionString=1.3.0.1; do
    key=${entry%%=*}
    want=${entry#*=}
    got=$(plist_value "$key" "$vst3")
    [ "$got" = "$want" ] && pass "$m.vst3: Info.plist $key $got" || fail "$m.vst3: Info.plist $key is '$got', not '$want'"
  done
done

for file in Info.plist PkgInfo MacOS/$name; do
  [ -f "$clap_bundle/Contents/$file" ] && pass "$name.clap: Contents/$file" || fail "$name.clap: missing Contents/$file"
done
[ "$(cat "$clap_bundle/Contents/PkgInfo")" = "BNDL????" ] && pass "$name.clap: PkgInfo BNDL????" || fail "$name.clap: PkgInfo"
# Its own identifier: a bundle loader keeps one bundle per identifier.
for entry in CFBundlePackageType=BNDL CFBundleExecutable=$name CFBundleIdentifier=example.velmorin.$name.clap \
             CFBundleVersion=1.3.0.1 CFBundleShortVersionString=1.3.0.1; do
  key=${entry%%=*}
  want=${entry#*=}
  got=$(plist_value "$key" "$clap_bundle")
  [ "$got" = "$want" ] && pass "$name.clap: Info.plist $key $got" || fail "$name.clap: Info.plist $key is '$got', not '$want'"
done

# The component's Info.plist through a plist parser, key by key, and its
# factory function among the slices' exports.
for file in Info.plist PkgInfo MacOS/$name; do
  [ -f "$au_bundle/Contents/$file" ] && pass "$name.component: Contents/$file" || fail "$name.component: missing Contents/$file"
done
[ "$(cat "$au_bundle/Contents/PkgInfo")" = "BNDL????" ] && pass "$name.component: PkgInfo BNDL????" || fail "$name.component: PkgInfo"
if python3 "$root/scripts/macos/check_component_plist.py" "$au_bundle/Contents/Info.plist" "$name" 1.3.0.1 \
     >>"$report" 2>&1; then
  pass "$name.component: Info.plist, key by key"
else
  fail "$name.component: Info.plist (see $report)"
fi

if [ -n "$reference" ]; then
  for m in $modules; do
    # The reference lies in $name.vst3/Contents/Resources; the stereo one beside it.
    want=$(dirname "$(dirname "$(dirname "$(dirname "$reference")")")")/$m.vst3/Contents/Resources/moduleinfo.json
    cmp -s "$want" "$build/$m.vst3/Contents/Resources/moduleinfo.json" \
      && pass "$m.vst3: moduleinfo.json equals $want" || fail "$m.vst3: moduleinfo.json differs from $want"
  done
fi

[ "$failures" -eq 0 ] && echo "macOS link check passed (each check: $report)" ||
  echo "macOS link check: $failures failure(s) (list: $report)"
[ "$failures" -eq 0 ]
