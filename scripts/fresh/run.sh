#!/bin/sh
# Both README commands from nothing, as a new user runs them: makes a minimal
# Debian 12 root (debootstrap --variant=minbase, from the Debian source this
# machine's apt uses), adds git, and clones the committed HEAD of this
# checkout into it. In a copy (WORK_DIR/bare) that gets only cmake, g++ and
# make, it builds the bundle alone (-DLT_BUILD_TESTS=OFF) and installs it under
# a prefix. In the root itself (WORK_DIR/root) it runs, as root,
# scripts/demo.sh; a plain configure, which must stop and name the test
# packages and -DLT_BUILD_TESTS=OFF; and scripts/test.sh native.
#
# The roots, their mounts, the cleanup on every way out and the cache of
# downloads (LT_FRESH_CACHE) are scripts/fresh/root.sh's.
# Usage: scripts/fresh/run.sh WORK_DIR   (as root)
set -u
[ $# -eq 1 ] || { echo "usage: $0 WORK_DIR" >&2; exit 2; }
repo=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (debootstrap, mount, chroot)" >&2; exit 1; }
mkdir -p "$1" || exit 1
work=$(cd "$1" && pwd)
target=$work/root
log=$work/fresh.log

. "$repo/scripts/fresh/root.sh"

rev=$(git -C "$repo" rev-parse --short HEAD)
checkout=/root/lanterfell_trem
# Network, apt's source, the mounts and the clone, in the root $target.
prepare_root() {
  cp /etc/resolv.conf "$target/etc/resolv.conf" && configure_apt &&
  mount_root &&
  git -C "$repo" bundle create "$target/tmp/lanterfell_trem.bundle" HEAD &&
  chroot "$target" git -c advice.detachedHead=false clone -q /tmp/lanterfell_trem.bundle $checkout
}

rm -rf --one-file-system "$work/root" "$work/bare"
target=$work/root
base_root

# A second root from the same base gets only what the bundle alone needs.
target=$work/bare
bare_root() { unpack_base && prepare_root; }
step "second root with git; mounts; clone of $rev" bare_root
step "the three formats alone with only cmake, g++, make and lv2-dev (scripts/deps.sh build), installed with --prefix DIR" in_root "
  cd $checkout && scripts/deps.sh build && cmake -S . -B /root/plain -DCMAKE_BUILD_TYPE=Release -DLT_BUILD_TESTS=OFF &&
  cmake --build /root/plain -j \${LT_JOBS:-\$(nproc)} && cmake --install /root/plain --prefix /root/staged &&
  test -f /root/staged/lib/vst3/lanterfell_trem.vst3/Contents/\$(uname -m)-linux/lanterfell_trem.so &&
  test -f /root/staged/lib/vst3/lanterfell_trem.vst3/Contents/Resources/moduleinfo.json &&
  test -f /root/staged/lib/vst3/lanterfell_trem_stereo.vst3/Contents/\$(uname -m)-linux/lanterfell_trem_stereo.so &&
  test -s '/root/staged/share/vst3/presets/Velmorin/Lanterfell tremolo example (stereo)/Slow Swell.vstpreset' &&
  test -f /root/staged/lib/clap/lanterfell_trem.clap &&
  test -f /root/staged/lib/lv2/lanterfell_trem.lv2/lanterfell_trem.so &&
  test -s /root/staged/lib/lv2/lanterfell_trem.lv2/presets.ttl &&
  test -s '/root/staged/share/vst3/presets/Velmorin/Lanterfell tremolo example/Slow Swell.vstpreset'"
release_root
[ -z "$(mounts_under_root)" ] || { echo "cannot unmount $target"; exit 1; }
rm -rf --one-file-system "$target"

target=$work/root
step "mounts; clone of $rev" prepare_root

# The demo's output is kept: its one line on the three renders is checked.
step "scripts/demo.sh" in_root "cd $checkout && { scripts/demo.sh >/root/demo.out 2>&1; status=\$?; cat /root/demo.out; exit \$status; }"
step "the demo's three identical WAV files, plot and state, the installed formats and presets" in_root "
  test -s $checkout/out/demo/tremolo-demo.wav && test -s $checkout/out/demo/tremolo-demo.png &&
  test -s $checkout/out/demo/tremolo-demo.state &&
  cmp $checkout/out/demo/tremolo-demo.wav $checkout/out/demo/tremolo-demo-clap.wav &&
  cmp $checkout/out/demo/tremolo-demo.wav $checkout/out/demo/tremolo-demo-lv2.wav &&
  grep -q '^VST 3, CLAP and LV2: the three renders are identical, byte for byte' /root/demo.out &&
  test -f /root/.vst3/lanterfell_trem.vst3/Contents/\$(uname -m)-linux/lanterfell_trem.so &&
  test -s '/root/.vst3/presets/Velmorin/Lanterfell tremolo example/Slow Swell.vstpreset' &&
  test -f /root/.vst3/lanterfell_trem_stereo.vst3/Contents/\$(uname -m)-linux/lanterfell_trem_stereo.so &&
  test -f /root/.clap/lanterfell_trem.clap && test -f /root/.lv2/lanterfell_trem.lv2/lanterfell_trem.so &&
  test -f /root/.lv2/lanterfell_trem.lv2/manifest.ttl"

# The demo brings no test libraries, so a plain configure meets their absence.
plain_configure() {
  if in_root "cd $checkout && cmake -S . -B /root/plain" >"$work/plain-configure.log" 2>&1; then
    echo "a plain configure without GoogleTest succeeded"
    return 1
  fi
  cat "$work/plain-configure.log"
  grep -q 'apt-get install googletest libgtest-dev' "$work/plain-configure.log" &&
  grep -q -- '-DLT_BUILD_TESTS=OFF' "$work/plain-configure.log"
}
step "a plain configure stops, naming googletest, libgtest-dev and -DLT_BUILD_TESTS=OFF" plain_configure

step "scripts/test.sh native" in_root "cd $checkout && scripts/test.sh native"
sed -n '/^==== native$/,/^==== native passed/p' "$log" | sed '1d;$d' 
