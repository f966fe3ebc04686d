#!/bin/sh
# Makes the Debian source package of this tree in OUT_DIR: the upstream
# tarball lanterfell-trem_<version>.orig.tar.xz (the tracked files of the
# working tree, debian/ left out, in a fixed order with a fixed owner, mode
# and time, the date of debian/changelog's entry, so that the same tree gives
# the same bytes), then with debian/ added the .debian.tar.xz and the .dsc,
# from dpkg-source. The unpacked source stays in OUT_DIR/lanterfell-trem-<version>/,
# ready for dpkg-buildpackage, which writes beside it; its path is printed.
# Usage: packaging/debian-source.sh OUT_DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 OUT_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
changelog=$root/debian/changelog
package=$(dpkg-parsechangelog -l "$changelog" -SSource)
version=$(dpkg-parsechangelog -l "$changelog" -SVersion)
time=$(dpkg-parsechangelog -l "$changelog" -STimestamp)
upstream=${version%-*}
project=$(sed -n 's/^project(lanterfell_trem VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ "$upstream" = "$project" ] ||
  { echo "$0: debian/changelog is at $upstream, the project at $project" >&2; exit 1; }

top=$package-$upstream
orig=${package}_$upstream.orig.tar.xz
rm -rf "$out/${top:?}" "$out/${orig:?}" "$out/${package}_$version.dsc" "$out/${package}_$version.debian.tar.xz"
# Tracked files that exist in the working tree (a deletion not yet committed
# is gone), sorted as tar will store them.
(cd "$root" && git ls-files -z) | tr '\0' '\n' | grep -v '^debian/' | LC_ALL=C sort |
  while IFS= read -r file; do [ -e "$root/$file" ] && printf '%s\n' "$file"; done >"$out/orig.files"
(cd "$root" && tar --no-recursion --verbatim-files-from -T "$out/orig.files" --transform "s|^|$top/|" \
   --mtime="@$time" --owner=0 --group=0 --numeric-owner --mode='u+rw,go=u-w' --format=gnu -cf -) |
  xz -6 -T1 -c >"$out/$orig"
rm -f "$out/orig.files"

mkdir -p "$out/$top"
tar -C "$out" -xJf "$out/$orig"
cp -R "$root/debian" "$out/$top/debian"
(cd "$out" && dpkg-source --build "$top" >"$out/dpkg-source.log" 2>&1) ||
  { cat "$out/dpkg-source.log" >&2; exit 1; }
echo "$out/$top"
