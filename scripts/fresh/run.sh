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
# proc, sys, dev, dev/pts, dev/shm and apt's
# download cache are mounted into it while it runs; on every way out (success,
# failure, interruption) whatever still runs in the root is killed and every
# mount under it is undone, and the stage fails if anything is left.
#
# Downloads are kept between runs in LT_FRESH_CACHE (default
# ~/.cache/lanterfell_trem/fresh): debootstrap's packages, the base root with
# git as a tarball made once a day, and apt's archives. An empty cache works.
# Usage: scripts/fresh/run.sh WORK_DIR   (as root)
set -u
[ $# -eq 1 ] || { echo "usage: $0 WORK_DIR" >&2; exit 2; }
repo=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (debootstrap, mount, chroot)" >&2; exit 1; }
mkdir -p "$1" || exit 1
work=$(cd "$1" && pwd)
target=$work/root
cache=${LT_FRESH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lanterfell_trem/fresh}
log=$work/fresh.log
suite=bookworm

step_pid=""

# Mount points under WORK_DIR (every root of the stage lives there), deepest first.
mounts_under_root() {
  awk -v work="$work" 'index($5, work "/") == 1 { print $5 }' /proc/self/mountinfo |
    awk '{ print length($0) " " $0 }' | sort -rn | cut -d' ' -f2-
}

# Processes whose root directory is one of the stage's roots.
processes_in_root() {
  for p in /proc/[0-9]*; do
    case $(readlink "$p/root" 2>/dev/null) in "$work"/*) echo "${p#/proc/}" ;; esac
  done
}

# A process and all its descendants (debootstrap, for one, runs outside the
# root and ignores TERM while it works).
tree_of() {
  ps -e -o pid= -o ppid= | awk -v top="$1" '
    { parent[$1] = $2 }
    END { for (p in parent) { q = p; while (q != top && q in parent && q > 1) q = parent[q]; if (q == top) print p } }'
}

stop_tree() {
  for signal in TERM KILL; do
    pids=$(tree_of "$1")
    [ -n "$pids" ] || break
    kill -s "$signal" $pids 2>/dev/null
    sleep 1
  done
}

release_root() {
  for signal in TERM KILL; do
    pids=$(processes_in_root)
    [ -n "$pids" ] || break
    echo "stopping what still runs in the root:" $pids >>"$log"
    kill -s "$signal" $pids 2>/dev/null
    sleep 1
  done
  for m in $(mounts_under_root); do
    umount "$m" 2>>"$log" || umount -l "$m" 2>>"$log"
  done
}

# Undoes everything and proves it; the status of the stage is failure when
# anything is left mounted or running.
finish() {
  status=$?
  trap - EXIT INT TERM HUP
  [ -z "$step_pid" ] || stop_tree "$step_pid"
  release_root
  left=$(mounts_under_root)
  running=$(processes_in_root)
  if [ -n "$left" ] || [ -n "$running" ]; then
    echo "left behind under $work: mounts: ${left:-none}; processes: ${running:-none}"
    status=1
  else
    echo "nothing mounted or running under $work"
  fi
  exit $status
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# A run killed outright may have left mounts behind; never delete through them.
release_root
[ -z "$(mounts_under_root)" ] || { echo "cannot unmount what a previous run left under $target"; exit 1; }
: >"$log"

# The Debian source of this machine's apt: the first URI serving bookworm, and
# the one serving bookworm-security (deb822 .sources files or one-line lists).
source_uri() {
  cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk -v want="$1" '
      /^[ \t]*$/ { if (suite && uri && enabled) { print uri; exit } ; suite = 0; uri = ""; enabled = 1; next }
      /^URIs:/ { uri = $2 }
      /^Enabled: *no/ { enabled = 0 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == want) suite = 1 }
      END { if (suite && uri && enabled) print uri }' | head -n 1
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk -v want="$1" '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++; if ($(i + 1) == want) print $i }' |
    head -n 1
}
mirror=$(source_uri $suite | head -n 1)
security=$(source_uri $suite-security | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}
security=${security:-http://deb.debian.org/debian-security}

mount_root() {
  mkdir -p "$target/proc" "$target/sys" "$target/dev" "$target/var/cache/apt/archives" "$cache/apt-archives" &&
  mount -t proc proc "$target/proc" &&
  mount -t sysfs sysfs "$target/sys" &&
  mount --bind /dev "$target/dev" &&
  mount --bind /dev/pts "$target/dev/pts" &&
  mount -t tmpfs -o mode=1777 shm "$target/dev/shm" &&
  mount --bind "$cache/apt-archives" "$target/var/cache/apt/archives"
}

# Runs a shell command inside the root as a new user's root login would.
in_root() {
  chroot "$target" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/sh TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${LT_JOBS:+LT_JOBS=$LT_JOBS} \
    /bin/sh -c "$1"
}

# Runs a step with its output in the log; on failure shows the end of the log.
step() {
  what=$1; shift
  start=$(date +%s)
  echo "== $what" >>"$log"
  # In the background, so that a signal is handled at once, not after the step.
  "$@" >>"$log" 2>&1 &
  step_pid=$!
  if wait "$step_pid"; then
    echo "$what ($(( $(date +%s) - start )) s)"
  else
    echo "FAILED: $what; the end of $log:"
    tail -n 60 "$log"
    exit 1
  fi
}

make_base() {
  mkdir -p "$cache/debs" &&
  debootstrap --variant=minbase --cache-dir="$cache/debs" $suite "$target" "$mirror" &&
  configure_apt &&
  mount_root &&
  in_root "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends git" &&
  release_root &&
  tar -C "$target" -cf "$base.part" . &&
  mv "$base.part" "$base" &&
  find "$cache" -maxdepth 1 -name "base-$suite-*.tar" ! -name "${base##*/}" -delete
}

configure_apt() {
  printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$mirror" $suite $suite "$security" $suite >"$target/etc/apt/sources.list.d/debian.sources" &&
  : >"$target/etc/apt/sources.list"
}

unpack_base() { mkdir -p "$target" && tar -C "$target" -xf "$base"; }

rev=$(git -C "$repo" rev-parse --short HEAD)
checkout=/root/lanterfell_trem
# Network, apt's source, the mounts and the clone, in the root $target.
prepare_root() {
  cp /etc/resolv.conf "$target/etc/resolv.conf" && configure_apt &&
  mount_root &&
  git -C "$repo" bundle create "$target/tmp/lanterfell_trem.bundle" HEAD &&
  chroot "$target" git -c advice.detachedHead=false clone -q /tmp/lanterfell_trem.bundle $checkout
}

mkdir -p "$cache"
rm -rf --one-file-system "$work/root" "$work/bare"
base=$cache/base-$suite-$(date -u +%Y%m%d).tar
target=$work/root
if [ -f "$base" ]; then
  step "minimal Debian root with git, from the cached base of today" unpack_base
else
  step "minimal Debian root (debootstrap --variant=minbase $suite from $mirror) with git" make_base
fi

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
