#!/bin/sh
# Tests the Debian source package (debian/) the way an archive builds it:
#  - the source package (packaging/debian-source.sh) is built in a minimal
#    Debian 12 root (scripts/fresh/root.sh) that gets build-essential and the
#    Build-Depends alone, by an ordinary user (Rules-Requires-Root: no), the
#    tests included: dpkg-buildpackage -us -uc gives the .dsc, the .changes
#    and lanterfell-trem_<version>-1_<arch>.deb;
#  - a second build of the same source, in another folder with another umask
#    and time zone and with DEB_BUILD_OPTIONS=nocheck, gives the same .deb
#    files byte for byte;
#  - lintian --pedantic on the .changes (source and binary): no error and no
#    warning, and each info or pedantic tag left is named in docs/packages.md;
#  - autopkgtest (debian/tests, the null runner in the root) over the built
#    package installed there.
# Usage: packaging/test-debian.sh WORK_DIR   (as root)
set -u
[ $# -eq 1 ] || { echo "usage: $0 WORK_DIR" >&2; exit 2; }
repo=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (debootstrap, mount, chroot)" >&2; exit 1; }
mkdir -p "$1" || exit 1
work=$(cd "$1" && pwd)
log=$work/debian.log
. "$repo/scripts/common.sh"
failures=0
passed=0
report=$work/debian.checks.log
: >"$report"
fail() { echo "FAIL: $*" | tee -a "$report"; failures=$((failures + 1)); }
ok() { echo "ok: $*" >>"$report"; passed=$((passed + 1)); }

. "$repo/scripts/fresh/root.sh"

package=$(dpkg-parsechangelog -l "$repo/debian/changelog" -SSource)
version=$(dpkg-parsechangelog -l "$repo/debian/changelog" -SVersion)
arch=$(dpkg --print-architecture)
upstream=${version%-*}
deb=${package}_${version}_$arch.deb
dbgsym=$package-dbgsym_${version}_$arch.deb
dsc=${package}_$version.dsc
source=$work/source

rm -rf --one-file-system "$work/root" "$source"
step "the source package ($dsc)" "$repo/packaging/debian-source.sh" "$source"
target=$work/root
base_root
home=/home/builder
prepare_root() {
  cp /etc/resolv.conf "$target/etc/resolv.conf" && configure_apt && mount_root &&
  in_root "useradd --create-home --shell /bin/sh builder" &&
  mkdir -p "$target$home/source" &&
  cp "$source/$dsc" "$source/${package}_$upstream.orig.tar.xz" "$source/${package}_$version.debian.tar.xz" "$target$home/source/" &&
  chroot "$target" chown -R builder:builder "$home/source"
}
step "mounts; the user builder; the source package in $home/source" prepare_root
step "build-essential and the Build-Depends alone (apt-get build-dep)" in_root "
  export DEBIAN_FRONTEND=noninteractive && apt-get update &&
  apt-get install -y --no-install-recommends build-essential && apt-get build-dep -y --no-install-recommends $home/source/$dsc"

# Each build unpacks the source package (dpkg-source -x) and builds it as builder.
step "dpkg-buildpackage -us -uc as builder, with the tests" in_root_as builder "
  mkdir first && cd first && dpkg-source -x ../source/$dsc && cd $package-$upstream &&
  DEB_BUILD_OPTIONS=parallel=$lt_jobs dpkg-buildpackage -us -uc"
step "a second build: another folder, umask 0002, TZ, DEB_BUILD_OPTIONS=nocheck" in_root_as builder "
  umask 0002 && mkdir -p second/elsewhere && cd second/elsewhere && dpkg-source -x ../../source/$dsc && cd $package-$upstream &&
  TZ=Pacific/Kiritimati DEB_BUILD_OPTIONS='nocheck parallel=$lt_jobs' dpkg-buildpackage -us -uc -b -Pnocheck"
first=$target$home/first
second=$target$home/second/elsewhere
[ -f "$first/$deb" ] && ok "dpkg-buildpackage as an ordinary user gives $deb" || fail "no $deb from the first build"
# Neither root nor fakeroot (not in the root) took part: Rules-Requires-Root: no holds.
grep -q '^Rules-Requires-Root: no$' "$source/$package-$upstream/debian/control" &&
  ! chroot "$target" dpkg-query -W -f='${Status}' fakeroot 2>/dev/null | grep -q 'install ok installed' &&
  ok "built by builder without fakeroot (Rules-Requires-Root: no)" || fail "Rules-Requires-Root: no, or fakeroot in the root"
depends=$(dpkg-deb -f "$first/$deb" Depends)
echo "$depends" | grep -Eqx 'libc6 \(>= [0-9.]+\)' && ok "Depends: $depends (the C library alone)" ||
  fail "Depends is '$depends', not the C library alone"
grep -q 'dh_auto_test' "$log" && grep -q '100% tests passed' "$log" && ok "the first build ran the tests (dh_auto_test)" ||
  fail "the first build did not run or pass the tests"
for f in "$deb" "$dbgsym"; do
  cmp -s "$first/$f" "$second/$f" && ok "reproducible: $f is the same bytes from both builds" ||
    { fail "$f differs between the two builds"
      dpkg-deb -c "$first/$f" >"$work/first.list"; dpkg-deb -c "$second/$f" >"$work/second.list"
      diff "$work/first.list" "$work/second.list"; }
done

# ---- lintian on the source and the binary package
lintian --pedantic --display-info --show-overrides "$first/${package}_${version}_$arch.changes" >"$work/lintian" 2>&1
cat "$work/lintian" >>"$report"
# A first upload closes its ITP bug, whose number the uploader adds (see
# docs/packages.md); while the changelog holds that entry alone lintian says so.
entries=$(dpkg-parsechangelog -l "$repo/debian/changelog" --all -SVersion | wc -l)
allowed='^$'
[ "$entries" -eq 1 ] && allowed=' initial-upload-closes-no-bugs '
bad=$(grep -E '^[EW]: ' "$work/lintian" | grep -v -- "$allowed" || true)
[ -z "$bad" ] && ok "lintian --pedantic: no error and no warning" || fail "lintian: $bad"
for tag in $(sed -n 's/^[IP]: [^:]*: \([a-z0-9-]*\).*/\1/p' "$work/lintian" | sort -u); do
  grep -q "\`$tag\`" "$repo/docs/packages.md" && ok "lintian: $tag is explained in docs/packages.md" ||
    fail "lintian: the tag $tag is neither fixed nor explained in docs/packages.md"
done

# ---- autopkgtest in the root, the built package installed there
step "autopkgtest, installed in the root" in_root "DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends autopkgtest"
autopkgtest_run() {
  in_root "autopkgtest --output-dir /tmp/autopkgtest --env=LT_JOBS=$lt_jobs $home/first/$deb $home/source/$dsc -- null"
}
rm -rf "$target/tmp/autopkgtest"
if autopkgtest_run >"$work/autopkgtest.log" 2>&1; then
  ok "autopkgtest: $(grep -E '^[a-z]+ +PASS' "$work/autopkgtest.log" | tr -s ' ' | paste -sd ',' -)"
else
  fail "autopkgtest (the end of $work/autopkgtest.log follows)"; tail -n 40 "$work/autopkgtest.log"
fi
grep -E '^[a-z]+ +(PASS|FAIL|SKIP)' "$work/autopkgtest.log" >>"$report"

if [ "$failures" -ne 0 ]; then
  echo "debian: $failures check(s) FAILED, $passed passed (each check: $report)"
  exit 1
fi
echo "debian: the source package built in a clean root as a user, twice the same bytes, lintian clean, autopkgtest passed; $passed checks (each: $report)"
