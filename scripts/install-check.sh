#!/bin/sh
# Installs a build the ways users and packagers do and checks where every
# file lands: `--prefix /usr` and `--prefix /usr/local` (through DESTDIR),
# `--prefix DIR`, and the component `user` with the user's folders taken from
# a scratch environment. Each time both VST 3 bundles (mono and stereo), the
# CLAP file and the LV2 bundle must appear whole and exactly as built, with
# the right modes, both plug-ins' preset folders must be there when the build
# has presets, and nothing may land outside the VST 3, CLAP, LV2 and preset
# folders.
# Usage: scripts/install-check.sh BUILD_DIR linux|windows|macos [--tree TOP REFERENCE]
# For each install it prints where each format went and whether its hosts
# scan that folder (a CLAP file under /usr/local is not found without
# CLAP_PATH). With --tree it checks one installed tree instead: TOP holds what an
# installer put into the system folders, laid out as under the prefix, which
# must be the build's files exactly, each with the bytes of the same file
# under REFERENCE (a package's tree, whose modules are stripped), and nothing
# else in those folders.
# The exit code is 0 when every check passed.
set -eu
usage="usage: $0 BUILD_DIR linux|windows|macos [--tree TOP REFERENCE]"
[ $# -eq 2 ] || { [ $# -eq 5 ] && [ "$3" = --tree ]; } || { echo "$usage" >&2; exit 2; }
build=$(cd "$1" && pwd)
platform=$2
name=lanterfell_trem
# The VST 3 modules: each bundle's library is named as its folder.
modules="lanterfell_trem lanterfell_trem_stereo"
scratch=$build/install-check
tree=""
if [ $# -eq 5 ]; then
  tree=$(cd "$4" && pwd)
  reference=$(cd "$5" && pwd)
  scratch=$tree.install-check
fi
log=$scratch.log
failures=0
fail() { echo "install-check ($platform): FAIL: $*"; failures=$((failures + 1)); }

# The bundle's files, relative to the bundle folder, with their modes: the
# library is a plain 644 file except the macOS executable.
case $platform in
  linux)
    bundle="Contents/$(uname -m)-linux/@M@.so 644
Contents/Resources/moduleinfo.json 644"
    system_vst3=lib/vst3; system_presets=share/vst3/presets; system_lv2=lib/lv2; lv2_binary=$name.so
    clap="$name.clap 644"; system_clap=lib/clap ;;
  windows)
    bundle="Contents/Resources/moduleinfo.json 644
Contents/x86_64-win/@M@.vst3 644"
    system_vst3="Program Files/Common Files/VST3"; system_presets="ProgramData/VST3 Presets"
    system_lv2="Program Files/Common Files/LV2"; lv2_binary=$name.dll
    clap="$name.clap 644"; system_clap="Program Files/Common Files/CLAP" ;;
  macos)
    bundle="Contents/Info.plist 644
Contents/MacOS/@M@ 755
Contents/PkgInfo 644
Contents/Resources/moduleinfo.json 644"
    system_vst3=Library/Audio/Plug-Ins/VST3; system_presets=Library/Audio/Presets
    system_lv2=Library/Audio/Plug-Ins/LV2; lv2_binary=$name.dylib
    clap="$name.clap/Contents/Info.plist 644
$name.clap/Contents/MacOS/$name 755
$name.clap/Contents/PkgInfo 644"; system_clap=Library/Audio/Plug-Ins/CLAP
    component="Contents/Info.plist 644
Contents/MacOS/$name 755
Contents/PkgInfo 644"; system_au=Library/Audio/Plug-Ins/Components ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
bundle=$(echo "$bundle" | LC_ALL=C sort)
# The Audio Unit, on macOS only.
component=$(echo "${component:-}" | LC_ALL=C sort)
system_au=${system_au:-}
clap=$(echo "$clap" | LC_ALL=C sort)
# The LV2 bundle, when the build has one: the binary and the data files, the
# presets only where the build could make them.
built_lv2=$build/$name.lv2
lv2=""
if [ -d "$built_lv2" ]; then
  lv2="$lv2_binary 644
$name.ttl 644
manifest.ttl 644"
  [ ! -f "$built_lv2/presets.ttl" ] || lv2="$lv2
presets.ttl 644"
  lv2=$(echo "$lv2" | LC_ALL=C sort)
fi

# The files under the installed folder `$2`, with their modes, must be the
# lines `$4` exactly, each with the bytes of the same file under the built
# folder `$3`; `$1` names the install.
same_files() {
  got=$(cd "$2" 2>/dev/null && find . -type f -printf '%P %m\n' | LC_ALL=C sort)
  [ "$got" = "$4" ] || fail "$1: $2 holds
$got
instead of
$4"
  echo "$4" | while read -r file mode; do
    [ ! -f "$2/$file" ] || cmp -s "$3/$file" "$2/$file" || echo "$file differs from the build's"
  done >"$scratch/differs"
  [ ! -s "$scratch/differs" ] || fail "$1: $(cat "$scratch/differs")"
}

# The preset folders of the two plug-ins, when the build has presets.
preset_folders=""
[ ! -d "$build/presets/lanterfell_trem_stereo" ] ||
  preset_folders="Velmorin/Lanterfell tremolo example
Velmorin/Lanterfell tremolo example (stereo)"

# Checks the tree under `top` after one install: each VST 3 bundle in `vst3`
# (relative to top) exactly, the same bytes as the build's (or the reference
# tree's), the CLAP file (or bundle) in `clap_dir` and the LV2 bundle in
# `lv2_dir` likewise, the Audio Unit bundle in `au_dir` (macOS), each
# plug-in's preset folder under `presets`, and every other file there.
check_tree() {
  what=$1; top=$2; vst3=$3; presets=$4; clap_dir=$5; lv2_dir=${6:-}; au_dir=${7:-}
  if [ -n "$tree" ]; then
    ref_vst3=$reference/$vst3; ref_clap=$reference/$clap_dir; ref_lv2=$reference/$lv2_dir/$name.lv2
    ref_au=$reference/$au_dir/$name.component
  else
    ref_vst3=$build; ref_clap=$build; ref_lv2=$built_lv2; ref_au=$build/$name.component
  fi
  same_files "$what" "$top/$clap_dir" "$ref_clap" "$clap"
  [ -z "$au_dir" ] || same_files "$what" "$top/$au_dir/$name.component" "$ref_au" "$component"
  for m in $modules; do
    if [ ! -d "$top/$vst3/$m.vst3" ]; then
      fail "$what: no $top/$vst3/$m.vst3"
      continue
    fi
    same_files "$what" "$top/$vst3/$m.vst3" "$ref_vst3/$m.vst3" "$(echo "$bundle" | sed "s|@M@|$m|")"
  done
  echo "$preset_folders" | while read -r folder; do
    [ -z "$folder" ] || [ -n "$(find "$top/$presets/$folder" -name '*.vstpreset' 2>/dev/null)" ] || echo "$folder"
  done >"$scratch/no-presets"
  [ ! -s "$scratch/no-presets" ] || fail "$what: no presets in $top/$presets/$(cat "$scratch/no-presets")"
  [ -z "$lv2" ] || same_files "$what" "$top/$lv2_dir/$name.lv2" "$ref_lv2" "$lv2"
  stray=$(cd "$top" && find . -type f -printf '%P\n' |
          grep -v -F -e "$vst3/lanterfell_trem.vst3/" -e "$vst3/lanterfell_trem_stereo.vst3/" -e "$presets/" -e "$clap_dir/" \
            -e "${lv2_dir:-/}/$name.lv2/" -e "${au_dir:-/}/$name.component/" || true)
  [ -z "$stray" ] || fail "$what: files outside the VST 3, CLAP, LV2, AU and preset folders: $stray"
}

# The folders the hosts of format `$1` scan on this platform, one a line; `$2`
# is the home folder (the user's folders hang off it).
scanned_folders() {
  case $platform:$1 in
    linux:vst3) printf '%s\n' /usr/lib/vst3 /usr/local/lib/vst3 "$2/.vst3" ;;
    linux:clap) printf '%s\n' /usr/lib/clap "$2/.clap"; echo "${CLAP_PATH:-}" | tr ':' '\n' | grep . || true ;;
    linux:lv2) printf '%s\n' /usr/lib/lv2 /usr/local/lib/lv2 "$2/.lv2" ;;
    windows:vst3) printf '%s\n' "/Program Files/Common Files/VST3" "$2/AppData/Local/Programs/Common/VST3" ;;
    windows:clap) printf '%s\n' "/Program Files/Common Files/CLAP" "$2/AppData/Local/Programs/Common/CLAP" ;;
    windows:lv2) printf '%s\n' "/Program Files/Common Files/LV2" "$2/AppData/Roaming/LV2" ;;
    macos:vst3|macos:clap|macos:lv2)
      f=$(echo "$1" | tr a-z A-Z)
      printf '%s\n' "/Library/Audio/Plug-Ins/$f" "$2/Library/Audio/Plug-Ins/$f" ;;
    macos:au) printf '%s\n' /Library/Audio/Plug-Ins/Components "$2/Library/Audio/Plug-Ins/Components" ;;
  esac
}
# One line: where install `$1` put each format (the folders as the machine
# sees them: `$2` the prefix or home, then the VST 3, CLAP and LV2 folders
# under it), and whether hosts scan there; `$6` is the home folder, `$7` the
# Audio Unit's folder under `$2` where the platform has one.
print_where() {
  what=$1; at=${2%/}; home_dir=$6; line=""
  set -- "vst3=VST 3=$3" "clap=CLAP=$4" "lv2=LV2=$5" ${7:+"au=AU=$7"}
  for pair in "$@"; do
    format=${pair%%=*}; rest=${pair#*=}; label=${rest%%=*}; folder=$at/${rest#*=}
    if scanned_folders "$format" "$home_dir" | grep -qxF "$folder"; then
      note="hosts scan it"
    elif [ "$platform:$format" = linux:clap ]; then
      note="CLAP hosts do NOT scan it: add it to CLAP_PATH (export CLAP_PATH=$folder), or install with --prefix /usr or --component user"
    else
      note="not a folder $label hosts scan"
    fi
    line="$line; $label in $folder ($note)"
  done
  echo "$what: ${line#; }"
}

# `cmake --install` with the given environment assignments and arguments; its
# output goes to the log.
install_into() {
  echo "== $*" >>"$log"
  env "$@" >>"$log" 2>&1 || fail "install failed: $* (see $log)"
}

rm -rf "$scratch"
mkdir -p "$scratch"
: >"$log"

if [ -n "$tree" ]; then
  check_tree "installed tree" "$tree" "$system_vst3" "$system_presets" "$system_clap" "$system_lv2" "$system_au"
  # The presets too, file for file, against the reference.
  got=$(cd "$tree/$system_presets" 2>/dev/null && find . -type f -printf '%P\n' | LC_ALL=C sort)
  want=$(cd "$reference/$system_presets" 2>/dev/null && find . -type f -printf '%P\n' | LC_ALL=C sort)
  [ "$got" = "$want" ] || fail "installed tree: $system_presets holds
$got
instead of
$want"
  echo "$want" | while read -r file; do
    [ -z "$file" ] || cmp -s "$reference/$system_presets/$file" "$tree/$system_presets/$file" || echo "$file"
  done >"$scratch/differs"
  [ ! -s "$scratch/differs" ] || fail "installed tree: presets differ from the reference's: $(cat "$scratch/differs")"
  rm -rf "$scratch" "$log"
  if [ "$failures" -eq 0 ]; then
    echo "installed tree ($platform) as expected: $tree"
  else
    echo "installed tree ($platform): $failures failure(s)"
    exit 1
  fi
  exit 0
fi

installer="cmake --install $build"

# Packagers: the prefix a distribution uses, under a staging folder.
install_into DESTDIR="$scratch/usr-stage" $installer --prefix /usr
check_tree "--prefix /usr" "$scratch/usr-stage/usr" "$system_vst3" "$system_presets" "$system_clap" "$system_lv2" "$system_au"
print_where "--prefix /usr" /usr "$system_vst3" "$system_clap" "$system_lv2" "$HOME" "$system_au"
install_into DESTDIR="$scratch/usr-local-stage" $installer --prefix /usr/local
check_tree "--prefix /usr/local" "$scratch/usr-local-stage/usr/local" "$system_vst3" "$system_presets" "$system_clap" "$system_lv2" "$system_au"
print_where "--prefix /usr/local" /usr/local "$system_vst3" "$system_clap" "$system_lv2" "$HOME" "$system_au"
[ "$platform" != linux ] || print_where "--prefix /usr/local" /usr/local "$system_vst3" "$system_clap" "$system_lv2" "$HOME" |
  grep -q "CLAP in /usr/local/lib/clap (CLAP hosts do NOT scan it" || [ -n "${CLAP_PATH:-}" ] ||
  fail "--prefix /usr/local: the CLAP folder is not reported as one hosts do not scan"
# A folder of one's own, given directly.
# The user's folders stay untouched by a plain install.
plain_home=$scratch/plain-home
install_into HOME="$plain_home" LOCALAPPDATA="$plain_home/AppData/Local" APPDATA="$plain_home/AppData/Roaming" \
  $installer --prefix "$scratch/prefix"
[ ! -e "$plain_home" ] || fail "--prefix DIR also wrote into the user's folders: $(find "$plain_home" -type f)"
check_tree "--prefix DIR" "$scratch/prefix" "$system_vst3" "$system_presets" "$system_clap" "$system_lv2" "$system_au"
[ "$platform" = linux ] || print_where "the same layout under the root (--prefix / or C:\\)" / "$system_vst3" "$system_clap" "$system_lv2" "$HOME" "$system_au"

# The user's folders come from the environment at install time, whatever it
# was at configure time; the prefix is not used.
home=$scratch/home
case $platform in
  linux) user_top=$home; user_vst3=.vst3; user_presets=.vst3/presets; user_clap=.clap; user_lv2=.lv2 ;;
  macos) user_top=$home; user_vst3=Library/Audio/Plug-Ins/VST3; user_presets=Library/Audio/Presets
         user_clap=Library/Audio/Plug-Ins/CLAP; user_lv2=Library/Audio/Plug-Ins/LV2
         user_au=Library/Audio/Plug-Ins/Components ;;
  windows) user_top=$home; user_vst3=AppData/Local/Programs/Common/VST3; user_presets="AppData/Roaming/VST3 Presets"
           user_clap=AppData/Local/Programs/Common/CLAP; user_lv2=AppData/Roaming/LV2 ;;
esac
install_into HOME="$home" LOCALAPPDATA="$home/AppData/Local" APPDATA="$home/AppData/Roaming" \
  $installer --component user --prefix "$scratch/unused-prefix"
check_tree "--component user" "$user_top" "$user_vst3" "$user_presets" "$user_clap" "$user_lv2" "${user_au:-}"
print_where "--component user" "$user_top" "$user_vst3" "$user_clap" "$user_lv2" "$home" "${user_au:-}"
print_where "--component user" "$user_top" "$user_vst3" "$user_clap" "$user_lv2" "$home" "${user_au:-}" | grep -q -e NOT -e 'not a folder' &&
  fail "--component user: a user folder is reported as one hosts do not scan"
[ ! -e "$scratch/unused-prefix" ] || fail "--component user wrote into the prefix: $(find "$scratch/unused-prefix" -type f)"
# Staged under DESTDIR, once: the folders land inside the staging folder.
stage=$scratch/user-stage
install_into DESTDIR="$stage" HOME="$home" LOCALAPPDATA="$home/AppData/Local" APPDATA="$home/AppData/Roaming" \
  $installer --component user
check_tree "--component user under DESTDIR" "$stage$user_top" "$user_vst3" "$user_presets" "$user_clap" "$user_lv2" "${user_au:-}"
# Without the variable the folder would start at the root: the install stops
# instead, and writes nothing.
case $platform in
  linux|macos) unset_var=HOME ;;
  windows) unset_var=LOCALAPPDATA ;;
esac
orphan=$scratch/orphan-stage
echo "== $unset_var unset: --component user" >>"$log"
if env HOME="$home" LOCALAPPDATA="$home/AppData/Local" APPDATA="$home/AppData/Roaming" \
     sh -c 'unset "$1"; shift; exec "$@"' - "$unset_var" env DESTDIR="$orphan" $installer --component user >>"$log" 2>&1; then
  fail "--component user with $unset_var unset succeeded"
fi
grep -q "needs the environment variable $unset_var" "$log" || fail "--component user with $unset_var unset: no message naming it"
[ -z "$(find "$orphan" -type f 2>/dev/null)" ] || fail "--component user with $unset_var unset wrote: $(find "$orphan" -type f)"

if [ "$failures" -eq 0 ]; then
  echo "install layout ($platform) as expected: --prefix /usr, /usr/local, DIR; --component user, also under DESTDIR and refused without its folder variable"
else
  echo "install layout ($platform): $failures failure(s); log: $log"
  exit 1
fi
