#!/bin/sh
# Tests the release packages and the install rules behind them:
#  - `cmake --install` (system layout under a scratch prefix, and the user
#    component under a scratch HOME) puts both VST 3 bundles (mono and stereo)
#    and both sets of factory presets where hosts look;
#  - each package's file list equals the expected layout, file for file;
#  - the terms: LICENSE in share/doc/lanterfell-trem/ of the .tar.gz and at
#    the top of both .zip files, the same bytes as the source's; the .deb's copyright file names them Expat
#    with the same text (and the .deb has no other license file);
#  - the .deb's control fields (the description names the three formats),
#    its changelog debian/changelog's, one entry per released version, no
#    maintainer scripts, and lintian finds no error and no warning but the
#    first upload's in it;
#  - the .tar.gz unpacked by the command docs/packages.md gives, into a root
#    whose lib/ and share/ have their own owner and mode: neither changes, and
#    nothing lands at the top;
#  - the macOS .zip has one folder per format and INSTALL.txt says where each
#    goes; no text tells anyone to copy a folder named Library;
#  - the .deb unpacked into a scratch root (dpkg -x), and the .tar.gz into a
#    scratch /usr/local: plugin-render loads each format from there (VST 3
#    through JUCE's host: it lists the installed presets and loads one, which
#    gives its exact state; CLAP through the project's host code, with that
#    state, and its listed presets, one of the same name loaded; LV2 through
#    lilv's own tools with LV2_PATH at the unpacked folder, and through
#    plugin-render with the bundle's preset), and the short tone each renders
#    is the same samples;
#  - the Windows module in the .zip still exports its entry after stripping,
#    and keeps its link time;
#  - the Windows installer under wine, in a private prefix (packaging/windows/
#    test-installer.sh).
# Usage: packaging/test-packages.sh BUILD_ROOT PLUGIN_RENDER NATIVE_BUILD
# BUILD_ROOT is handed to make-packages.sh; PLUGIN_RENDER is a native build's
# tool, NATIVE_BUILD that build (its render scenarios are the reference).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 3 ] || { echo "usage: $0 BUILD_ROOT PLUGIN_RENDER NATIVE_BUILD" >&2; exit 2; }
out=$1
tool=$2
native=$3
failures=0
passed=0
# Every check is listed in the report; the terminal gets failures and a sum.
report=$out.checks.log
: >"$report"
fail() { echo "FAIL: $*" | tee -a "$report"; failures=$((failures + 1)); }
ok() { echo "ok: $*" >>"$report"; passed=$((passed + 1)); }

"$root/packaging/make-packages.sh" "$out" >"$out.log" 2>&1 || { tail -n 60 "$out.log"; echo "FAIL: making the packages"; exit 1; }
out=$(cd "$out" && pwd)
version=$(sed -n 's/^project(lanterfell_trem VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
tgz=$out/packages/lanterfell-trem-$version-linux-x86_64.tar.gz
deb=$out/packages/lanterfell-trem_$version-1_amd64.deb
zip=$out/packages/lanterfell-trem-$version-windows-x86_64.zip
maczip=$out/packages/lanterfell-trem-$version-macos-universal.zip
scratch=$out/scratch
rm -rf "$scratch"
mkdir -p "$scratch"

# The factory preset file names, from the table rows {"Name", rate, amount},
sed -n 's/^ *{"\([^"]*\)", *[0-9.]*, *[0-9.]*},.*/\1.vstpreset/p' "$root/src/core/factory_presets.h" | LC_ALL=C sort >"$scratch/presets"
[ -s "$scratch/presets" ] || fail "no presets read from the table"
# The VST 3 modules (bundle and library name) and their preset folders.
vst3_modules="lanterfell_trem lanterfell_trem_stereo"
vendor_plugin="Velmorin/Lanterfell tremolo example"
stereo_plugin="Velmorin/Lanterfell tremolo example (stereo)"
bundle_files() { # $1 = platform folder, $2 = library suffix
  for m in $vst3_modules; do
    printf '%s\n' "$m.vst3/Contents/$1/$m$2" "$m.vst3/Contents/Resources/moduleinfo.json"
  done
}
# Both plug-ins' preset folders under the preset root $1.
presets_under() { sed "s|^|$1/$vendor_plugin/|" "$scratch/presets"; sed "s|^|$1/$stereo_plugin/|" "$scratch/presets"; }
# Each preset file in the preset root $1 is the native build's; $2 names the place.
same_presets() {
  for f in "$1/$vendor_plugin"/*.vstpreset; do
    cmp -s "$f" "$linux/presets/$(basename "$f")" || fail "$2 preset differs from the native one: $f"
  done
  for f in "$1/$stereo_plugin"/*.vstpreset; do
    cmp -s "$f" "$linux/presets/lanterfell_trem_stereo/$(basename "$f")" || fail "$2 preset differs from the native one: $f"
  done
}
lv2_files() { # $1 = binary name
  printf '%s\n' "lanterfell_trem.lv2/$1" lanterfell_trem.lv2/lanterfell_trem.ttl lanterfell_trem.lv2/manifest.ttl \
    lanterfell_trem.lv2/presets.ttl
}

# Compares the file list in $scratch/list with the expected one ($2), sorted;
# $1 names it. Not in a pipeline, so that a failure counts.
same_list() {
  LC_ALL=C sort "$scratch/list" >"$scratch/got"
  LC_ALL=C sort "$2" >"$scratch/want"
  if diff -u "$scratch/want" "$scratch/got" >"$scratch/diff"; then ok "$1"; else fail "$1"; cat "$scratch/diff"; fi
}

# ---- cmake --install
linux=$out/linux
prefix=$scratch/prefix
cmake --install "$linux" --prefix "$prefix" >/dev/null || fail "cmake --install"
{ bundle_files x86_64-linux .so | sed 's|^|lib/vst3/|'
  lv2_files lanterfell_trem.so | sed 's|^|lib/lv2/|'
  echo lib/clap/lanterfell_trem.clap
  presets_under "share/vst3/presets"; } >"$scratch/want-install"
(cd "$prefix" && find . -type f | sed 's|^\./||') >"$scratch/list"
same_list "cmake --install: system layout under the prefix" "$scratch/want-install"
home=$scratch/home
mkdir -p "$home"
HOME=$home cmake --install "$linux" --component user >/dev/null || fail "cmake --install --component user"
{ bundle_files x86_64-linux .so | sed 's|^|.vst3/|'
  lv2_files lanterfell_trem.so | sed 's|^|.lv2/|'
  echo .clap/lanterfell_trem.clap
  presets_under ".vst3/presets"; } >"$scratch/want-user"
(cd "$home" && find . -type f | sed 's|^\./||') >"$scratch/list"
same_list "cmake --install --component user: the user's folders" "$scratch/want-user"
same_presets "$prefix/share/vst3/presets" "installed"

# ---- file lists
top=lanterfell-trem-$version-linux-x86_64
{ bundle_files x86_64-linux .so | sed "s|^|$top/lib/vst3/|"
  lv2_files lanterfell_trem.so | sed "s|^|$top/lib/lv2/|"
  echo "$top/lib/clap/lanterfell_trem.clap"
  presets_under "$top/share/vst3/presets"
  echo "$top/share/doc/lanterfell-trem/LICENSE"; } >"$scratch/want-tgz"
tar tzf "$tgz" | grep -v '/$' >"$scratch/list"
same_list ".tar.gz contents" "$scratch/want-tgz"
tar xzf "$tgz" -O "$top/share/doc/lanterfell-trem/LICENSE" >"$scratch/license" 2>/dev/null && cmp -s "$scratch/license" "$root/LICENSE" &&
  ok ".tar.gz: share/doc/lanterfell-trem/LICENSE is the source's" || fail ".tar.gz: LICENSE differs from the source's"

# The documented unpack command, into a /usr/local whose lib/ and share/ are
# another owner's with modes of their own: they keep both, and the top gets
# nothing but them.
unpack=$(sed -n 's|^sudo \(tar -C /usr/local .*-xzf \)lanterfell-trem-[0-9.]*-linux-x86_64\.tar\.gz$|\1|p' "$root/docs/packages.md")
if [ -z "$unpack" ]; then
  fail "docs/packages.md gives no 'sudo tar -C /usr/local ... -xzf lanterfell-trem-...tar.gz' line"
else
  local_root=$scratch/usr-local
  rm -rf "$local_root"
  mkdir -p "$local_root/lib" "$local_root/share"
  chown 4321:4322 "$local_root/lib"; chmod 2775 "$local_root/lib"
  chown 4323:4324 "$local_root/share"; chmod 750 "$local_root/share"
  modes() { stat -c '%n %u:%g %a' "$local_root/lib" "$local_root/share"; }
  modes >"$scratch/modes-before"
  $(echo "$unpack" | sed "s|/usr/local|$local_root|") "$tgz" >"$scratch/unpack" 2>&1 || fail "the documented unpack: $(cat "$scratch/unpack")"
  modes >"$scratch/modes-after"
  at_top=$(ls -A "$local_root" | tr '\n' ' ')
  if cmp -s "$scratch/modes-before" "$scratch/modes-after" && [ "$at_top" = "lib share " ] &&
     [ -f "$local_root/lib/vst3/lanterfell_trem.vst3/Contents/x86_64-linux/lanterfell_trem.so" ] &&
     [ -f "$local_root/share/doc/lanterfell-trem/LICENSE" ]; then
    ok ".tar.gz by the documented command ($unpack): lib/ and share/ keep their owner and mode, nothing at the top"
  else
    fail ".tar.gz by the documented command: at the top '$at_top'; $(diff "$scratch/modes-before" "$scratch/modes-after" | tr '\n' ' ')"
  fi
fi

{ bundle_files x86_64-linux .so | sed 's|^|./usr/lib/vst3/|'
  lv2_files lanterfell_trem.so | sed 's|^|./usr/lib/lv2/|'
  echo ./usr/lib/clap/lanterfell_trem.clap
  presets_under "./usr/share/vst3/presets"
  printf '%s\n' ./usr/share/doc/lanterfell-trem/copyright ./usr/share/doc/lanterfell-trem/changelog.Debian.gz; } >"$scratch/want-deb"
dpkg-deb --fsys-tarfile "$deb" | tar tf - | grep -v '/$' >"$scratch/list"
same_list ".deb contents" "$scratch/want-deb"
# The copyright file's license paragraph, unfolded (" ." is an empty line),
# is LICENSE after its title and copyright line.
dpkg-deb --fsys-tarfile "$deb" | tar xf - -O ./usr/share/doc/lanterfell-trem/copyright >"$scratch/copyright"
sed -n '/^License: Expat$/,/^[^ ]/{/^ /p}' "$scratch/copyright" | sed 's/^ //; s/^\.$//' >"$scratch/copyright-text"
sed '1,/^Copyright (c) /d' "$root/LICENSE" | sed '1{/^$/d}' >"$scratch/license-text"
if grep -q '^Copyright: 2026 Velmorin$' "$scratch/copyright" && cmp -s "$scratch/copyright-text" "$scratch/license-text"; then
  ok ".deb: the copyright file holds LICENSE's terms as Expat"
else
  fail ".deb: the copyright file does not hold LICENSE's terms"; diff "$scratch/license-text" "$scratch/copyright-text"
fi

wtop=lanterfell-trem-$version-windows-x86_64
{ bundle_files x86_64-win .vst3 | sed "s|^|$wtop/Program Files/Common Files/VST3/|"
  lv2_files lanterfell_trem.dll | sed "s|^|$wtop/Program Files/Common Files/LV2/|"
  echo "$wtop/Program Files/Common Files/CLAP/lanterfell_trem.clap"
  presets_under "$wtop/ProgramData/VST3 Presets"
  echo "$wtop/LICENSE"; } >"$scratch/want-zip"
(cd "$scratch" && rm -rf zip && mkdir zip && cd zip && unzip -q "$zip" && find . -type f | sed 's|^\./||') >"$scratch/list"
same_list ".zip contents" "$scratch/want-zip"
cmp -s "$scratch/zip/$wtop/LICENSE" "$root/LICENSE" && ok ".zip: LICENSE is the source's" ||
  fail ".zip: LICENSE differs from the source's"
for m in $vst3_modules; do
  if x86_64-w64-mingw32-objdump -p "$scratch/zip/$wtop/Program Files/Common Files/VST3/$m.vst3/Contents/x86_64-win/$m.vst3" |
     grep -q '\] GetPluginFactory$'; then ok ".zip: the stripped Windows module $m exports GetPluginFactory"; else fail ".zip: GetPluginFactory not exported by $m"; fi
done
# strip writes the time it runs into a Windows module; the staged copies (the
# .zip's, the installer's) keep the link time, or they would differ.
pe_time() { x86_64-w64-mingw32-objdump -p "$1" | awk -F '\t+' '$1 == "Time/Date" { print $2 }'; }
built_time=$(pe_time "$out/windows/lanterfell_trem.clap")
[ -n "$built_time" ] && [ "$(pe_time "$scratch/zip/$wtop/Program Files/Common Files/CLAP/lanterfell_trem.clap")" = "$built_time" ] &&
  ok ".zip: the stripped CLAP module keeps its link time ($built_time)" ||
  fail ".zip: the stripped CLAP module's time stamp is not its link time ($built_time)"
same_presets "$scratch/zip/$wtop/ProgramData/VST3 Presets" ".zip"

mtop=lanterfell-trem-$version-macos-universal
{ for m in $vst3_modules; do
    printf '%s\n' Info.plist PkgInfo "MacOS/$m" Resources/moduleinfo.json |
      sed "s|^|$mtop/VST3/$m.vst3/Contents/|"
  done
  printf '%s\n' Info.plist PkgInfo MacOS/lanterfell_trem |
    sed "s|^|$mtop/CLAP/lanterfell_trem.clap/Contents/|"
  printf '%s\n' Info.plist PkgInfo MacOS/lanterfell_trem |
    sed "s|^|$mtop/Components/lanterfell_trem.component/Contents/|"
  lv2_files lanterfell_trem.dylib | sed "s|^|$mtop/LV2/|"
  presets_under "$mtop/Presets"
  printf '%s\n' "$mtop/LICENSE" "$mtop/INSTALL.txt"; } >"$scratch/want-maczip"
(cd "$scratch" && rm -rf maczip && mkdir maczip && cd maczip && unzip -q "$maczip" && find . -type f | sed 's|^\./||') >"$scratch/list"
same_list "macOS .zip contents" "$scratch/want-maczip"
cmp -s "$scratch/maczip/$mtop/LICENSE" "$root/LICENSE" && ok "macOS .zip: LICENSE is the source's" ||
  fail "macOS .zip: LICENSE differs from the source's"
machos=$(cd "$scratch/maczip" && find . -type f \( -path '*/Contents/MacOS/*' -o -name '*.dylib' \) | sed "s|^\.|$scratch/maczip|")
if python3 "$root/scripts/macos/check_signature.py" $machos >"$scratch/signatures" 2>&1; then
  ok "macOS .zip: each Mach-O universal (x86_64, arm64), each arm64 slice validly ad-hoc signed"
else
  fail "macOS .zip: $(cat "$scratch/signatures")"
fi
for f in $machos; do
  case $f in */Contents/MacOS/*) [ -x "$f" ] || fail "macOS .zip: the bundle executable $f is not executable" ;; esac
done
same_presets "$scratch/maczip/$mtop/Presets" "macOS .zip"
# Where each folder goes, in Finder's words and Terminal's.
missing=""
for pair in VST3=Library/Audio/Plug-Ins/VST3 CLAP=Library/Audio/Plug-Ins/CLAP LV2=Library/Audio/Plug-Ins/LV2 \
            Components=Library/Audio/Plug-Ins/Components Presets=Library/Audio/Presets; do
  folder=${pair%%=*}; place=${pair#*=}
  grep -q "^  $folder/ (.*)\$" "$scratch/maczip/$mtop/INSTALL.txt" && grep -q "^      into ~/$place/\$" "$scratch/maczip/$mtop/INSTALL.txt" &&
    grep -q "^  ditto $folder ~/$place\$" "$scratch/maczip/$mtop/INSTALL.txt" || missing="$missing $folder"
done
[ -z "$missing" ] && ok "macOS .zip: INSTALL.txt says where each folder's bundles go, in Finder and with ditto" ||
  fail "macOS .zip: INSTALL.txt does not place$missing"
if grep -n -i -E "cop(y|ying) (the folder )?.?Library.? (onto|into|to)" "$root/README.md" "$root"/docs/*.md "$scratch/maczip/$mtop/INSTALL.txt" >"$scratch/library"; then
  fail "a text tells to copy a folder named Library: $(cat "$scratch/library")"
else
  ok "no text tells anyone to copy a folder named Library"
fi

# ---- Debian control fields and lintian
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lanterfell-trem ] && [ "$(field Version)" = "$version-1" ] && [ "$(field Section)" = sound ] &&
  [ "$(field Architecture)" = amd64 ] && field Depends | grep -q '^libc6 (>= ' &&
  field Description | grep -q 'VST 3' && field Description | grep -q 'CLAP' && field Description | grep -q 'LV2' &&
  ok ".deb control fields, the description naming VST 3, CLAP and LV2" || { fail ".deb control fields"; dpkg-deb -I "$deb"; }
# One changelog entry per released version, newest first, as debian/changelog
# (the one list of them) has them.
dpkg-deb --fsys-tarfile "$deb" | tar xf - -O ./usr/share/doc/lanterfell-trem/changelog.Debian.gz | gzip -dc >"$scratch/changelog"
dpkg-parsechangelog -l "$scratch/changelog" --all -S Version >"$scratch/list" 2>&1
dpkg-parsechangelog -l "$root/debian/changelog" --all -S Version >"$scratch/want-versions"
if [ -s "$scratch/want-versions" ] && cmp -s "$scratch/want-versions" "$scratch/list" && [ "$(head -n 1 "$scratch/list")" = "$version-1" ]; then
  ok ".deb changelog: one entry per released version ($(tr '\n' ' ' <"$scratch/list" | sed 's/ $//'))"
else
  fail ".deb changelog versions '$(tr '\n' ' ' <"$scratch/list")', not those of debian/changelog"
fi
if lintian --fail-on error "$deb" >"$scratch/lintian" 2>&1; then ok "lintian: no errors"; else fail "lintian"; fi
grep -v 'running with root privileges' "$scratch/lintian" >>"$report" || true
# A first upload closes no bug; any other warning is one to fix.
warnings=$(grep '^W: ' "$scratch/lintian" | grep -v ' initial-upload-closes-no-bugs' || true)
[ -z "$warnings" ] && ok "lintian: no warning but initial-upload-closes-no-bugs" || fail "lintian warnings: $warnings"
# No maintainer script: nothing the package installs needs one.
dpkg-deb --ctrl-tarfile "$deb" | tar tf - | grep -E '(^|/)(preinst|postinst|prerm|postrm)$' >"$scratch/scripts" || true
[ -s "$scratch/scripts" ] && fail ".deb maintainer scripts: $(cat "$scratch/scripts")" || ok ".deb has no maintainer scripts"

# ---- the unpacked packages in a host
# Fast Chop is Rate 12 Hz, Amount 100 %: float32 0x41400000 and 0x42C80000, little-endian.
fast_chop_state="00 00 40 41 00 00 c8 42"
lv2_mono=https://www.velmorin.example/plugins/lanterfell_trem
lv2_stereo=$lv2_mono/stereo
# The samples of a WAV file: its data chunk, whatever other chunks the writer adds.
wav_data() { python3 -c '
import struct, sys
b = open(sys.argv[1], "rb").read(); i = 12
while i + 8 <= len(b):
    n = struct.unpack("<I", b[i + 4:i + 8])[0]
    if b[i:i + 4] == b"data": sys.stdout.buffer.write(b[i + 8:i + 8 + n]); break
    i += 8 + n + (n & 1)' "$1"; }
# Whether the stereo WAV file $1 holds the samples of the mono WAV file $2 on both channels.
stereo_of_mono() { python3 -c '
import struct, sys
def data(name):
    b = open(name, "rb").read(); i = 12
    while i + 8 <= len(b):
        n = struct.unpack("<I", b[i + 4:i + 8])[0]
        if b[i:i + 4] == b"data": return b[i + 8:i + 8 + n]
        i += 8 + n + (n & 1)
    return b""
s, m = data(sys.argv[1]), data(sys.argv[2])
frames = [s[i:i + 8] for i in range(0, len(s), 8)]
sys.exit(0 if m and len(s) == 2 * len(m) and all(f[:4] == f[4:] == m[4 * k:4 * k + 4] for k, f in enumerate(frames)) else 1)' "$1" "$2"; }
# A VST 3 module of an unpacked package through JUCE's host: it loads from
# there, lists the factory presets of its own folder, and a preset rendered
# from that folder gives its exact state. $1 = what, $2 = the bundle, $3 = its
# plug-in's name, $4 = that plug-in in the messages, $5 = root for the shared
# preset folders, $6 = its preset folder, $7 = the render, $8 = the preset the
# render saves; the rest goes to the render.
check_vst3_module() {
  what=$1; module_bundle=$2; module_label=$4; module_saved=$8
  module_library=$module_bundle/Contents/x86_64-linux/$(basename "$module_bundle" .vst3).so
  if "$tool" info "$module_bundle" >"$scratch/info" 2>&1 && grep -q "^plugin: \"$3\"\$" "$scratch/info" &&
     grep -q "^library: $module_library\$" "$scratch/info"; then
    ok "$what: JUCE's host loads the $module_label from the unpacked package"
  else
    fail "$what: the host does not load $module_bundle"; cat "$scratch/info"
  fi
  HOME=$scratch/empty-home "$tool" presets "$module_bundle" --root "$5" >"$scratch/listed" 2>&1
  sed -n 's/^  preset: "\([^"]*\)" .*/\1.vstpreset/p' "$scratch/listed" >"$scratch/list"
  same_list "$what: plugin-render presets lists the $module_label's factory presets" "$scratch/presets"
  module_presets=$6; module_out=$7
  shift 8
  "$tool" render "$module_bundle" --tone --seconds 0.1 --quiet --out "$module_out" --preset-in "$module_presets/Fast Chop.vstpreset" \
    --preset-out "$module_saved" "$@" >"$scratch/render" 2>&1 ||
    { fail "$what: render of the $module_label with a preset"; cat "$scratch/render"; }
  # The writer puts the component state first, at byte 48.
  got=$(od -An -tx1 -j48 -N8 "$module_saved" | tr -s ' ' | sed 's/^ //; s/ $//')
  [ "$got" = "$fast_chop_state" ] && ok "$what: the $module_label's installed preset gives its exact state" ||
    fail "$what: the $module_label's state after loading Fast Chop is '$got', not '$fast_chop_state'"
}
check_host() { # $1 = what, $2 = prefix (holding lib/vst3, lib/clap, lib/lv2), $3 = root for the shared preset folders,
               # $4 = preset folder, $5 = the stereo plug-in's preset folder
  what=$1
  vst3=$2/lib/vst3/lanterfell_trem.vst3
  clap=$2/lib/clap/lanterfell_trem.clap
  lv2=$2/lib/lv2/lanterfell_trem.lv2
  rm -f "$scratch"/*.wav "$scratch/fast-chop.state"
  check_vst3_module "$what" "$vst3" "Lanterfell tremolo example" plug-in "$3" "$4" "$scratch/vst3.wav" \
    "$scratch/again.vstpreset" --state-out "$scratch/fast-chop.state"
  # The stereo VST 3 module: loads, lists its own presets, gives a preset's
  # exact state, and renders the mono module's samples on both channels.
  check_vst3_module "$what" "$2/lib/vst3/lanterfell_trem_stereo.vst3" "Lanterfell tremolo example (stereo)" \
    "stereo plug-in" "$3" "$5" "$scratch/vst3-stereo.wav" "$scratch/again-stereo.vstpreset"
  stereo_of_mono "$scratch/vst3-stereo.wav" "$scratch/vst3.wav" &&
    ok "$what: the stereo VST 3 render is the mono one on both channels" ||
    fail "$what: the stereo VST 3 render differs from the mono one"

  # CLAP through the project's host code: both plug-ins, the VST 3 state, the same samples.
  if "$tool" info "$clap" >"$scratch/info" 2>&1 && grep -q '^plugin: "Lanterfell tremolo example"$' "$scratch/info" &&
     grep -q '^plugin: "Lanterfell tremolo example (stereo)"$' "$scratch/info" && grep -q "^library: $clap$" "$scratch/info"; then
    ok "$what: the CLAP host loads both plug-ins from the unpacked package"
  else
    fail "$what: the CLAP host does not load $clap"; cat "$scratch/info"
  fi
  "$tool" render "$clap" --tone --seconds 0.1 --quiet --out "$scratch/clap.wav" --state-in "$scratch/fast-chop.state" \
    >"$scratch/render" 2>&1 || { fail "$what: CLAP render"; cat "$scratch/render"; }
  cmp -s "$scratch/clap.wav" "$scratch/vst3.wav" && ok "$what: CLAP with the VST 3 state renders the VST 3 bytes" ||
    fail "$what: the CLAP render with Fast Chop's state differs from the VST 3 one"
  # The CLAP presets: found through the file's discovery factory, one loaded through preset-load.
  "$tool" presets "$clap" >"$scratch/listed" 2>&1
  sed -n 's/^  preset: "\([^"]*\)" .*/\1.vstpreset/p' "$scratch/listed" >"$scratch/list"
  same_list "$what: plugin-render presets lists the CLAP file's factory presets" "$scratch/presets"
  "$tool" render "$clap" --tone --seconds 0.1 --quiet --out "$scratch/clap-preset.wav" --preset "Fast Chop" >"$scratch/render" 2>&1 ||
    { fail "$what: CLAP render with a preset"; cat "$scratch/render"; }
  cmp -s "$scratch/clap-preset.wav" "$scratch/vst3.wav" && ok "$what: CLAP with its Fast Chop preset renders the VST 3 bytes" ||
    fail "$what: the CLAP render with its Fast Chop preset differs from the VST 3 one"

  # LV2 through lilv, which finds the bundle through LV2_PATH alone.
  LV2_PATH=$2/lib/lv2 lv2ls >"$scratch/list" 2>"$scratch/lv2ls.err" || fail "$what: lv2ls: $(cat "$scratch/lv2ls.err")"
  printf '%s\n' "$lv2_mono" "$lv2_stereo" >"$scratch/want-lv2ls"
  same_list "$what: lv2ls lists both LV2 plug-ins" "$scratch/want-lv2ls"
  if LV2_PATH=$2/lib/lv2 lv2info "$lv2_mono" >"$scratch/info" 2>&1 && grep -q 'Name: *Lanterfell tremolo example$' "$scratch/info" &&
     grep -q "Binary: *file://$lv2/lanterfell_trem.so$" "$scratch/info"; then
    ok "$what: lv2info shows the plug-in and its binary in the unpacked package"
  else
    fail "$what: lv2info"; cat "$scratch/info"
  fi
  # Amount 0 passes the tone through bit for bit: the input for lv2apply.
  "$tool" render "$vst3" --tone --seconds 0.1 --quiet --out "$scratch/tone.wav" >/dev/null 2>&1 &&
    "$tool" render "$vst3" --in "$scratch/tone.wav" --quiet --out "$scratch/vst3-in.wav" --preset-in "$4/Fast Chop.vstpreset" \
      >/dev/null 2>&1 || fail "$what: VST 3 render of the tone file"
  LV2_PATH=$2/lib/lv2 lv2apply -i "$scratch/tone.wav" -o "$scratch/lv2apply.wav" -c rate 12 -c amount 100 "$lv2_mono" \
    >"$scratch/render" 2>&1 || { fail "$what: lv2apply"; cat "$scratch/render"; }
  wav_data "$scratch/lv2apply.wav" >"$scratch/lv2apply.raw"
  wav_data "$scratch/vst3-in.wav" >"$scratch/vst3-in.raw"
  [ -s "$scratch/lv2apply.raw" ] && cmp -s "$scratch/lv2apply.raw" "$scratch/vst3-in.raw" &&
    ok "$what: lv2apply at Fast Chop's values gives the VST 3 samples" || fail "$what: lv2apply's samples differ from the VST 3 ones"
  if "$tool" info "$lv2" >"$scratch/info" 2>&1 && grep -q '^plugin: "Lanterfell tremolo example"$' "$scratch/info" &&
     grep -q "^  library: $lv2/lanterfell_trem.so$" "$scratch/info"; then
    ok "$what: plugin-render (lilv) loads the LV2 bundle"
  else
    fail "$what: plugin-render does not load $lv2"; cat "$scratch/info"
  fi
  "$tool" render "$lv2" --tone --seconds 0.1 --quiet --out "$scratch/lv2.wav" --preset "Fast Chop" >"$scratch/render" 2>&1 ||
    { fail "$what: LV2 render"; cat "$scratch/render"; }
  cmp -s "$scratch/lv2.wav" "$scratch/vst3.wav" && ok "$what: LV2 with the bundle's Fast Chop renders the VST 3 bytes" ||
    fail "$what: the LV2 render with Fast Chop differs from the VST 3 one"
}
mkdir -p "$scratch/empty-home"
debroot=$scratch/debroot
dpkg -x "$deb" "$debroot" || fail "dpkg -x"
check_host ".deb" "$debroot/usr" "$debroot" "$debroot/usr/share/vst3/presets/$vendor_plugin" \
  "$debroot/usr/share/vst3/presets/$stereo_plugin"
tgzroot=$scratch/tgzroot
mkdir -p "$tgzroot/usr/local"
tar xzf "$tgz" -C "$tgzroot/usr/local" --strip-components=1 || fail "tar x"
check_host ".tar.gz" "$tgzroot/usr/local" "$tgzroot" "$tgzroot/usr/local/share/vst3/presets/$vendor_plugin" \
  "$tgzroot/usr/local/share/vst3/presets/$stereo_plugin"

# ---- the Windows installer
. "$root/packaging/windows/test-installer.sh"

lintian_notes=$(grep -c '^[WIP]: ' "$scratch/lintian" || true)
if [ "$failures" -ne 0 ]; then
  echo "packages: $failures check(s) FAILED, $passed passed (each check: $report)"
  exit 1
fi
echo "packages: .tar.gz, .deb, Windows .zip and installer, macOS .zip, all $passed checks passed, lintian without errors ($lintian_notes warnings or notes; each check: $report)"
