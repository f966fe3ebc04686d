# The Windows installer under wine, in a private prefix; sourced by
# packaging/test-packages.sh after the .zip checks (its fail, ok, same_list,
# $out, $scratch, $version, $native, and the unpacked .zip in $scratch/zip/$wtop,
# the expected system tree). Checks:
#  - the installer is a 64-bit program, with the MIT licence page;
#  - refused options (an unknown component, none, a quoted list) and the
#    32-bit refusal write nothing;
#  - a silent install puts exactly the expected tree into Common Files and
#    ProgramData (scripts/install-check.sh --tree), and the project's Windows
#    host code renders from the installed modules the samples of the Linux
#    build; the Add/Remove Programs entry's values;
#  - the same version again repairs a damaged install;
#  - the uninstaller keeps a user's preset and removes everything else of
#    ours, files, folders and registry;
#  - each component left out in silent mode is absent, the others complete;
#  - over an older version (built here with a lower version number): one
#    entry, the new files, the old selection kept; the older installer then
#    refuses to replace the newer version;
#  - shared folders that were there before (the VST 3 folder with another
#    vendor's plug-in, an empty CLAP folder, an empty VST3 Presets, and the LV2
#    folder a symbolic link to another drive's folder, which wine reports as a
#    reparse point, as Windows does a junction) survive every install, update
#    and uninstall, the link as a link;
#  - while a host (hold_module.exe, built here) has the VST 3 module loaded, a
#    repair and an update refuse with exit code 3 and change nothing, and
#    succeed once it has let go; an uninstall then returns 3010 and leaves our
#    files to the restart, after which (wineboot -r) nothing of ours remains;
#  - a write that fails (the CLAP folder a file) ends the install with exit
#    code 2: over an older version, that version is back as it was (files and
#    entry); on a machine without one, nothing of ours is left.
. "$root/scripts/common.sh"
setup=$out/packages/lanterfell-trem-$version-windows-x86_64-setup.exe
win=$out/windows
winlog=$out/installer.log
: >"$winlog"
product=$(sed -n 's/^set(LT_PRODUCT_NAME "\(.*\)")$/\1/p' "$root/CMakeLists.txt")
url=$(sed -n 's/^set(LT_URL "\(.*\)")$/\1/p' "$root/CMakeLists.txt")
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\example.velmorin.lanterfell_trem'
expected=$scratch/zip/$wtop
# Where each component's files go, under the system tree.
component_dir() {
  case $1 in
    vst3) echo "Program Files/Common Files/VST3" ;;
    clap) echo "Program Files/Common Files/CLAP" ;;
    lv2) echo "Program Files/Common Files/LV2" ;;
    presets) echo "ProgramData/VST3 Presets" ;;
  esac
}
components="vst3 clap lv2 presets"
# What of each component's folder is ours, one path a line.
component_ours() {
  case $1 in
    vst3) printf '%s\n' "Program Files/Common Files/VST3/lanterfell_trem.vst3" "Program Files/Common Files/VST3/lanterfell_trem_stereo.vst3" ;;
    clap) echo "Program Files/Common Files/CLAP/lanterfell_trem.clap" ;;
    lv2) echo "Program Files/Common Files/LV2/lanterfell_trem.lv2" ;;
    presets) echo "ProgramData/VST3 Presets/Velmorin" ;;
  esac
}
# Whether any of the component's own entries exists.
component_present() {
  component_ours "$1" | while read -r e; do [ ! -e "$drive/$e" ] || echo "$e"; done | grep -q .
}
# Prints each of the component's own entries that differs from the expected tree.
component_differs() {
  component_ours "$1" | while read -r e; do diff -r "$expected/$e" "$drive/$e" >/dev/null 2>&1 || echo "$e"; done
}

if [ -f "$setup" ] && file "$setup" | grep -q 'PE32+ executable (GUI) x86-64'; then
  ok "installer: $(basename "$setup"), a 64-bit Windows program"
else
  fail "installer: no 64-bit $setup"; file "$setup"
fi
nsi=$win/packages/_CPack_Packages/win64/NSIS/project.nsi
licence=$(sed -n 's/^ *!insertmacro MUI_PAGE_LICENSE "\(.*\)"$/\1/p' "$nsi")
if [ -n "$licence" ] && tr -d '\r' <"$licence" | cmp -s - "$root/LICENSE"; then
  ok "installer: the licence page shows LICENSE"
else
  fail "installer: no licence page with LICENSE in $nsi"
fi

# The Windows host code, cross-built with its tests' scenarios program.
winhost=$out/windows-host
scenarios=$winhost/tests/platforms/lanterfell_scenarios.exe
{ cmake -S "$root" -B "$winhost" -DCMAKE_BUILD_TYPE=Release -DLT_BUILD_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64.cmake" &&
  cmake --build "$winhost" --target lanterfell_scenarios -j "$lt_jobs"; } >"$winhost.log" 2>&1 ||
  { fail "building the Windows scenarios program (see $winhost.log)"; tail -n 30 "$winhost.log"; }

# The previous version: the same sources with a lower version number, whose
# installer is made as the release's is.
older_version=$(echo "$version" | awk -F. '{
  for (i = NF; i > 0; i--) if ($i > 0) { $i--; for (j = i + 1; j <= NF; j++) $j = 0; break }
  s = $1; for (i = 2; i <= NF; i++) s = s "." $i; print s }')
older_src=$out/older-src
older=$out/older
rm -rf "$older_src"
mkdir -p "$older_src"
(cd "$root" && tar --exclude='./build*' --exclude=./.git -cf - .) | tar -C "$older_src" -xf -
sed -i "s/^project(lanterfell_trem VERSION $version /project(lanterfell_trem VERSION $older_version /" "$older_src/CMakeLists.txt"
older_setup=$older/packages/lanterfell-trem-$older_version-windows-x86_64-setup.exe
{ grep -q "^project(lanterfell_trem VERSION $older_version " "$older_src/CMakeLists.txt" &&
  cmake -S "$older_src" -B "$older" -DCMAKE_BUILD_TYPE=Release -DLT_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$older_src/cmake/toolchains/mingw-w64.cmake" -DLT_PRESETS_FROM="$out/linux/presets" &&
  cmake --build "$older" -j "$lt_jobs" && (cd "$older" && cpack -G NSIS); } >"$older.log" 2>&1 &&
  [ -f "$older_setup" ] || { fail "making the installer of version $older_version (see $older.log)"; tail -n 30 "$older.log"; }

wineprefix=$out/wine
rm -rf "$wineprefix"
lt_wine_prefix "$wineprefix" "$out/wineboot.log" || fail "wineboot (see $out/wineboot.log)"
trap '"$lt_wineserver" -k >/dev/null 2>&1 || true' EXIT
drive=$WINEPREFIX/drive_c
# Runs a Windows program and waits until every wine process has ended (an
# uninstaller goes on from a copy of itself); prints its exit code.
wine_run() {
  echo "== $*" >>"$winlog"
  "$lt_wine" "$@" </dev/null >>"$winlog" 2>&1
  code=$?
  "$lt_wineserver" -w
  echo $code
}
# The entry's values, read once into $scratch/entry; reg_value NAME gives one.
read_entry() { "$lt_wine" reg query "$key" 2>/dev/null | tr -d '\r' >"$scratch/entry"; }
reg_value() { sed -n "s/^ *$1 *REG_[A-Z]* *//p" "$scratch/entry"; }
entries() { # the Add/Remove Programs entries named as ours
  "$lt_wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    grep -c "^ *DisplayName *REG_SZ *$product\$"
}
# Every file under the system folders with its checksum, to see that nothing changed.
checksums() {
  (cd "$drive" && find "Program Files" ProgramData "$shared_lv2" -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum)
}
# The files wine's folders for programs and their data hold, one a line.
snapshot() {
  (cd "$drive" && find "Program Files" "Program Files (x86)" ProgramData -type f | LC_ALL=C sort)
}
# The installed part of the system tree, copied from the prefix into `$1`
# (through the link), without the other vendor's files.
installed_view() {
  rm -rf "$1"
  for c in $components; do
    component_ours "$c" | while read -r e; do
      if [ -e "$drive/$e" ]; then
        mkdir -p "$1/$(dirname "$e")"
        cp -a "$drive/$e" "$1/$e"
      fi
    done
  done
}
# KiB, each file rounded up, of the expected files of the components `$@`.
size_of() {
  for c in "$@"; do find "$expected/$(component_dir "$c")" -type f -printf '%s\n'; done |
    awk '{ kib += int(($1 + 1023) / 1024) } END { print kib + 0 }'
}
# The entry's values after an install of `$1` with the components `$2` (a
# comma list, in the installer's order).
check_entry() {
  what=$1; want_version=$2; want_components=$3
  read_entry
  n=$(entries)
  [ "$n" = 1 ] || fail "$what: $n Add/Remove Programs entries, not one"
  size=$(printf '%d' "$(reg_value EstimatedSize)")
  want_size=$(size_of $(echo "$want_components" | tr ',' ' '))
  uninstaller='"C:\Program Files\Velmorin\'"$product"'\Uninstall.exe"'
  for pair in "DisplayName=$product" "DisplayVersion=$want_version" "Publisher=Velmorin" "URLInfoAbout=$url" \
              "UninstallString=$uninstaller" "QuietUninstallString=$uninstaller /S" "Components=$want_components"; do
    name=${pair%%=*}
    got=$(reg_value "$name")
    [ "$got" = "${pair#*=}" ] || fail "$what: $name is '$got', not '${pair#*=}'"
  done
  [ "$size" = "$want_size" ] || fail "$what: EstimatedSize is $size KiB, not $want_size"
  ok "$what: one Add/Remove Programs entry, $product $want_version by Velmorin, $url, $want_size KiB, components $want_components"
}
# After an uninstall (`$1`): the prefix holds the files listed in `$2` again,
# and neither the registry nor the file system anything else of ours.
check_clean() {
  what=$1
  snapshot >"$scratch/list"
  same_list "$what: the files are those before the install" "$2"
  [ ! -e "$drive/Program Files/Velmorin" ] || fail "$what: Program Files/Velmorin remains"
  for c in vst3 clap lv2; do
    ! component_present "$c" || fail "$what: $(component_ours "$c" | head -n 1) remains"
  done
  shared_folders_intact "$what"
  if grep -qi -e 'lanterfell' -e 'velmorin' "$WINEPREFIX/system.reg"; then
    fail "$what: the registry still names us: $(grep -i -e lanterfell -e velmorin "$WINEPREFIX/system.reg" | head -n 3)"
  else
    ok "$what: nothing of ours in the registry"
  fi
}
# ---- shared folders that are not ours: another vendor's VST 3 plug-in, an
# empty CLAP folder and VST3 Presets, and LV2 linked to another drive's folder.
common="$drive/Program Files/Common Files"
shared_lv2=Shared/LV2
other_vst3="$common/VST3/Other Vendor.vst3/Contents/x86_64-win/Other Vendor.vst3"
other_lv2=$drive/$shared_lv2/other.lv2/manifest.ttl
mkdir -p "$(dirname "$other_vst3")" "$common/CLAP" "$drive/ProgramData/VST3 Presets" "$(dirname "$other_lv2")"
echo "another vendor's plug-in" >"$other_vst3"
echo "another vendor's LV2 bundle" >"$other_lv2"
rm -rf "$common/LV2"
ln -s "../../$shared_lv2" "$common/LV2"
shared_folders_intact() {
  broken=""
  [ "$(cat "$other_vst3" 2>/dev/null)" = "another vendor's plug-in" ] || broken="$broken, the other vendor's VST 3 plug-in"
  [ -d "$common/CLAP" ] || broken="$broken, the CLAP folder"
  [ -d "$drive/ProgramData/VST3 Presets" ] || broken="$broken, VST3 Presets"
  [ -L "$common/LV2" ] && [ "$(readlink "$common/LV2")" = "../../$shared_lv2" ] || broken="$broken, the LV2 link"
  [ "$(cat "$other_lv2" 2>/dev/null)" = "another vendor's LV2 bundle" ] || broken="$broken, the other vendor's LV2 bundle"
  if [ -z "$broken" ]; then
    ok "$1: the shared folders and other vendors' files are as they were, the LV2 link a link"
  else
    fail "$1: lost or changed${broken#,}"
  fi
}

base=$scratch/prefix-files
snapshot >"$base.want"

# ---- a host holding the VST 3 module: hold_module.exe keeps it loaded from
# `hold` until `release`. Runs meanwhile must not wait for every wine process.
holder=$scratch/hold_module.exe
x86_64-w64-mingw32-gcc -municode -O2 -o "$holder" "$root/packaging/windows/hold_module.c" >"$scratch/holder.log" 2>&1 ||
  { fail "building hold_module.exe"; cat "$scratch/holder.log"; }
windows_scratch="Z:$(echo "$scratch" | tr / '\\')"
mono_module='C:\Program Files\Common Files\VST3\lanterfell_trem.vst3\Contents\x86_64-win\lanterfell_trem.vst3'
hold() {
  rm -f "$scratch/held" "$scratch/let-go"
  "$lt_wine" "$holder" "$mono_module" "$windows_scratch\\held" "$windows_scratch\\let-go" </dev/null >>"$winlog" 2>&1 &
  holder_pid=$!
  for _ in $(seq 200); do [ -f "$scratch/held" ] && return 0; sleep 0.1; done
  fail "hold_module.exe did not load $mono_module"
}
release() {
  touch "$scratch/let-go"
  wait "$holder_pid"
  "$lt_wineserver" -w
}
wine_run_held() {
  echo "== (held) $*" >>"$winlog"
  "$lt_wine" "$@" </dev/null >>"$winlog" 2>&1
  echo $?
}
# An update or repair while the module is held ($1 names it): exit code 3, no
# file and no registry value changed.
refused_while_held() {
  checksums >"$scratch/sums-before"
  read_entry; cp "$scratch/entry" "$scratch/entry-before"
  code=$(wine_run_held "$setup" /S)
  checksums >"$scratch/sums-after"
  read_entry
  if [ "$code" = 3 ] && cmp -s "$scratch/sums-before" "$scratch/sums-after" && cmp -s "$scratch/entry-before" "$scratch/entry"; then
    ok "$1 while a host holds the VST 3 module: exit code 3, no file and no entry value changed"
  else
    fail "$1 while a host holds the VST 3 module: exit code $code, $(diff "$scratch/sums-before" "$scratch/sums-after" | grep -c '^[<>]') file lines changed"
  fi
}
# The uninstaller run in place, which waits and returns its exit code (wine
# passes on its low byte: 194 for 3010). The _?= argument must stay unquoted,
# so it runs from a batch file.
uninstall_in_place() {
  dir="C:\\Program Files\\Velmorin\\$product"
  printf '@"%s\\Uninstall.exe" /S _?=%s\r\n@exit /b %%errorlevel%%\r\n' "$dir" "$dir" >"$drive/lt-uninstall.bat"
  code=$(wine_run_held cmd /c 'C:\lt-uninstall.bat')
  rm -f "$drive/lt-uninstall.bat"
}

# True when what the installers left in the system folders is the expected
# tree exactly; the check's own lines are in $scratch/tree.
tree_as_expected() {
  installed_view "$scratch/view"
  "$root/scripts/install-check.sh" "$win" windows --tree "$scratch/view" "$expected" >"$scratch/tree" 2>&1
}

# ---- refused runs write nothing
sed "s|^ *OutFile .*|  OutFile \"$scratch/as-32bit-setup.exe\"|" "$nsi" >"$scratch/as-32bit.nsi"
makensis -DLT_AS_32BIT "$scratch/as-32bit.nsi" >"$scratch/makensis.log" 2>&1 || fail "makensis of the 32-bit check (see $scratch/makensis.log)"
for case in "an unknown component|$setup|/S /COMPONENTS=vst3,bogus" "no component|$setup|/S /COMPONENTS=" \
            "a quoted list|$setup|/S \"/COMPONENTS=vst3, clap\"" "on a 32-bit Windows (the check forced)|$scratch/as-32bit-setup.exe|/S"; do
  what=${case%%|*}; rest=${case#*|}; exe=${rest%%|*}; args=${rest#*|}
  code=$(eval "wine_run \"\$exe\" $args")
  snapshot >"$scratch/list"
  if [ "$code" = 2 ] && cmp -s "$scratch/list" "$base.want" && [ "$(entries)" = 0 ]; then
    ok "installer refuses $what: exit code 2, nothing written"
  else
    fail "installer with $what: exit code $code, $(diff "$base.want" "$scratch/list" | grep -c '^>') files written, $(entries) entries"
  fi
done

# ---- a silent install of everything
code=$(wine_run "$setup" /S)
[ "$code" = 0 ] || fail "silent install: exit code $code"
if tree_as_expected; then
  ok "silent install: $(cat "$scratch/tree")"
else
  fail "silent install: the installed tree"; cat "$scratch/tree"
fi
check_entry "silent install" "$version" "vst3,clap,lv2,presets"

# The Windows host code loads the installed modules and renders the Linux samples.
installed='C:\Program Files\Common Files'
renders=$scratch/installed-renders
rm -rf "$renders"
mkdir -p "$renders"
"$lt_wine" "$scenarios" render-installed "$renders/platforms-out" \
  "$installed\\VST3\\lanterfell_trem.vst3\\Contents\\x86_64-win\\lanterfell_trem.vst3" "$installed\\CLAP\\lanterfell_trem.clap" \
  "$installed\\LV2\\lanterfell_trem.lv2\\lanterfell_trem.dll" </dev/null >"$renders.log" 2>&1 ||
  { fail "the scenarios from the installed modules (see $renders.log)"; tail -n 5 "$renders.log"; }
"$lt_wineserver" -w
if lt_compare_scenarios "$native" "$renders" "the installed Windows modules" "$renders.log" >"$scratch/compared" 2>&1; then
  ok "installed VST 3, CLAP and LV2 modules under wine: $(head -n 1 "$scratch/compared")"
else
  fail "installed modules' renders differ from Linux's: $(cat "$scratch/compared")"
fi

# ---- a repair while a host has the module loaded refuses; once it let go
# the repair below succeeds
hold
refused_while_held "the same version again (a repair)"
release

# ---- the same version again repairs
rm -f "$drive/Program Files/Common Files/CLAP/lanterfell_trem.clap"
echo damaged >"$drive/Program Files/Common Files/VST3/lanterfell_trem.vst3/Contents/Resources/moduleinfo.json"
code=$(wine_run "$setup" /S)
if [ "$code" = 0 ] && tree_as_expected; then
  ok "the same version again repairs a removed and a damaged file"
else
  fail "the same version again (exit code $code)"; cat "$scratch/tree"
fi
check_entry "the same version again" "$version" "vst3,clap,lv2,presets"

# ---- uninstall: a user's preset beside ours stays, nothing else of ours
own="ProgramData/VST3 Presets/Velmorin/$product/My Own.vstpreset"
printf 'a preset of my own\n' >"$drive/$own"
code=$(wine_run "C:\\Program Files\\Velmorin\\$product\\Uninstall.exe" /S)
[ "$code" = 0 ] || fail "silent uninstall: exit code $code"
if [ "$(cat "$drive/$own" 2>/dev/null)" = "a preset of my own" ]; then
  ok "uninstall keeps the user's preset in the VST 3 preset folder"
else
  fail "uninstall removed or changed the user's preset $own"
fi
{ cat "$base.want"; echo "$own"; } | LC_ALL=C sort >"$scratch/after-uninstall.want"
check_clean "uninstall" "$scratch/after-uninstall.want"
rm -rf "$drive/ProgramData/VST3 Presets"

# ---- one component left out in silent mode
for left_out in $components; do
  chosen=$(for c in $components; do [ "$c" = "$left_out" ] || printf '%s,' "$c"; done | sed 's/,$//')
  code=$(wine_run "$setup" /S "/COMPONENTS=$chosen")
  [ "$code" = 0 ] || fail "install without $left_out: exit code $code"
  ! component_present "$left_out" && ok "install without $left_out: none of its files" ||
    fail "install without $left_out: its files exist"
  for c in $components; do
    [ "$c" != "$left_out" ] || continue
    differs=$(component_differs "$c")
    [ -z "$differs" ] && ok "install without $left_out: $c as expected" || fail "install without $left_out: $differs"
  done
  check_entry "install without $left_out" "$version" "$chosen"
  code=$(wine_run "C:\\Program Files\\Velmorin\\$product\\Uninstall.exe" /S)
  check_clean "uninstall after the install without $left_out" "$base.want"
done

# ---- over an older version, and the older one over the newer
code=$(wine_run "$older_setup" /S /COMPONENTS=vst3,presets)
read_entry
[ "$code" = 0 ] && [ "$(reg_value DisplayVersion)" = "$older_version" ] && ok "version $older_version installed" ||
  fail "installing version $older_version: exit code $code"
hold
refused_while_held "the update over $older_version"
release
# An update whose write fails (the CLAP folder a file) puts the older version
# back as it was.
checksums >"$scratch/sums-before"
read_entry; LC_ALL=C sort "$scratch/entry" >"$scratch/entry-before"
rmdir "$common/CLAP"
echo "not a folder" >"$common/CLAP"
code=$(wine_run "$setup" /S /COMPONENTS=vst3,clap,presets)
rm -f "$common/CLAP"
mkdir "$common/CLAP"
checksums >"$scratch/sums-after"
read_entry; LC_ALL=C sort "$scratch/entry" >"$scratch/entry-after"
if [ "$code" = 2 ] && cmp -s "$scratch/sums-before" "$scratch/sums-after" && cmp -s "$scratch/entry-before" "$scratch/entry-after"; then
  ok "an update over $older_version whose write fails: exit code 2, version $older_version back as it was, files and entry"
else
  fail "an update over $older_version whose write fails: exit code $code, $(diff "$scratch/sums-before" "$scratch/sums-after" | grep -c '^[<>]') file lines and $(diff "$scratch/entry-before" "$scratch/entry-after" | grep -c '^[<>]') entry lines changed"
fi
code=$(wine_run "$setup" /S)
[ "$code" = 0 ] || fail "install over $older_version: exit code $code"
check_entry "install over $older_version, which had vst3 and presets" "$version" "vst3,presets"
for c in clap lv2; do
  ! component_present "$c" || fail "install over $older_version: $c installed, which the older one left out"
done
for c in vst3 presets; do
  differs=$(component_differs "$c")
  [ -z "$differs" ] && ok "install over $older_version: $c holds the new files" || fail "install over $older_version: $differs"
done
code=$(wine_run "$setup" /S /COMPONENTS=vst3,clap,lv2,presets)
if [ "$code" = 0 ] && tree_as_expected; then
  ok "install over $older_version, then every component: the new files, exactly"
else
  fail "install over $older_version (exit code $code)"; cat "$scratch/tree"
fi
check_entry "install over $older_version, then every component" "$version" "vst3,clap,lv2,presets"
code=$(wine_run "$older_setup" /S)
read_entry
if [ "$code" = 2 ] && [ "$(reg_value DisplayVersion)" = "$version" ] && tree_as_expected; then
  ok "the older installer refuses to replace $version in silent mode, and leaves it whole"
else
  fail "the older installer over $version: exit code $code, version $(reg_value DisplayVersion)"; cat "$scratch/tree"
fi
# ---- uninstall while a host holds the module: 3010, the rest at the restart
hold
uninstall_in_place
[ "$code" = 194 ] && ok "uninstall while a host holds the VST 3 module: exit code 3010 (194 through wine)" ||
  fail "uninstall while a host holds the VST 3 module: exit code $code, not 3010 (194 through wine)"
[ -f "$drive/Program Files/Common Files/VST3/lanterfell_trem.vst3/Contents/x86_64-win/lanterfell_trem.vst3" ] &&
  ok "uninstall while held: the held module stays until the restart" || fail "uninstall while held: the held module is gone at once"
release
"$lt_wine" wineboot -r </dev/null >>"$winlog" 2>&1
"$lt_wineserver" -w
check_clean "uninstall while held, after the restart" "$base.want"

# ---- a write that fails: the CLAP folder is a file
rmdir "$common/CLAP"
echo "not a folder" >"$common/CLAP"
checksums >"$scratch/sums-before"
code=$(wine_run "$setup" /S)
checksums >"$scratch/sums-after"
if [ "$code" = 2 ] && cmp -s "$scratch/sums-before" "$scratch/sums-after" && [ "$(entries)" = 0 ] &&
   [ ! -e "$drive/Program Files/Velmorin" ] && ! component_present vst3 && ! component_present lv2 && ! component_present presets; then
  ok "a write that fails (the CLAP folder a file): exit code 2, nothing of ours left"
else
  fail "a write that fails: exit code $code, $(entries) entries, $(diff "$scratch/sums-before" "$scratch/sums-after" | grep -c '^[<>]') file lines changed"
fi
rm -f "$common/CLAP"
mkdir "$common/CLAP"
"$lt_wineserver" -k >/dev/null 2>&1 || true
trap - EXIT
