# shellcheck shell=sh disable=SC2154  # work, log and target: set by the script that sources this
# A minimal Debian 12 root to run in, shared by the stages that need one
# (sourced, as root, after setting `work`, the folder every root lives under,
# and `log`, the log file of the steps): debootstrap --variant=minbase from
# the Debian source this machine's apt uses, with git added, kept as a
# tarball made once a day in LT_FRESH_CACHE (default
# ~/.cache/lanterfell_trem/fresh) beside debootstrap's packages and apt's
# archives; an empty cache works.
#
# `base_root` puts that base into $target; `prepare`-style steps then call
# configure_apt and mount_root (proc, sys, dev, dev/pts, dev/shm and apt's
# download cache); `in_root` and `in_root_as` run commands there and `step`
# runs one with its output in the log. On every way out (success, failure,
# interruption) whatever still runs in a root under $work is killed and every
# mount under it is undone, and the script fails if anything is left.
cache=${LT_FRESH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lanterfell_trem/fresh}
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
    # shellcheck disable=SC2086  # one argument per process id
    kill -s "$signal" $pids 2>/dev/null
    sleep 1
  done
}

release_root() {
  for signal in TERM KILL; do
    pids=$(processes_in_root)
    [ -n "$pids" ] || break
    # shellcheck disable=SC2086  # the ids on one line
    echo "stopping what still runs in the root:" $pids >>"$log"
    # shellcheck disable=SC2086  # one argument per process id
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
  # Two runs at once each write their own part; the last rename wins.
  tar -C "$target" -cf "$base.$$.part" . &&
  mv "$base.$$.part" "$base" &&
  find "$cache" -maxdepth 1 -name "base-$suite-*.tar" ! -name "${base##*/}" -delete
}

configure_apt() {
  printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$mirror" $suite $suite "$security" $suite >"$target/etc/apt/sources.list.d/debian.sources" &&
  : >"$target/etc/apt/sources.list"
}

unpack_base() { mkdir -p "$target" && tar -C "$target" -xf "$base"; }

# Runs a shell command inside the root as the user $1 (made by the caller), in
# that user's home, with the same plain environment.
in_root_as() {
  chroot --userspec="$1:$1" "$target" /usr/bin/env -i HOME="/home/$1" USER="$1" LOGNAME="$1" SHELL=/bin/sh TERM=dumb \
    LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin ${LT_JOBS:+LT_JOBS=$LT_JOBS} /bin/sh -c "cd && $2"
}

# The base root in $target: today's cached tarball, or a new debootstrap.
base_root() {
  mkdir -p "$cache"
  base=$cache/base-$suite-$(date -u +%Y%m%d).tar
  if [ -f "$base" ]; then
    step "minimal Debian root with git, from the cached base of today" unpack_base
  else
    step "minimal Debian root (debootstrap --variant=minbase $suite from $mirror) with git" make_base
  fi
}
