#!/bin/sh
# What a plain CMake user meets when a library is missing: the configure must
# stop with a message naming the Debian packages and the option that does
# without the library, and with those options off it must succeed with none of
# the libraries. The libraries are hidden with CMAKE_DISABLE_FIND_PACKAGE_*.
# Usage: scripts/configure-check.sh WORK_DIR   (exit code 0 when all hold)
set -u
[ $# -eq 1 ] || { echo "usage: $0 WORK_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1" || exit 1
work=$(cd "$1" && pwd)
failures=0
done=""

# package hidden | options | text the message must hold (one per line)
cases="GTest||apt-get install googletest libgtest-dev
GTest||-DLT_BUILD_TESTS=OFF
nlohmann_json||apt-get install nlohmann-json3-dev
nlohmann_json||-DLT_BUILD_TESTS=OFF
JUCE|-DLT_BUILD_TESTS=OFF -DLT_BUILD_TOOLS=ON|apt-get install juce-modules-source
JUCE|-DLT_BUILD_TESTS=OFF -DLT_BUILD_TOOLS=ON|-DLT_BUILD_TOOLS=OFF
LV2|-DLT_BUILD_TESTS=OFF|apt-get install lv2-dev
LV2|-DLT_BUILD_TESTS=OFF|-DLT_BUILD_LV2=OFF"

configure() {
  dir=$work/$1; shift
  rm -rf "$dir"
  cmake -S "$root" -B "$dir" "$@" >"$dir.log" 2>&1
}

old_ifs=$IFS
IFS='
'
for line in $cases; do
  IFS=$old_ifs
  package=${line%%|*}; rest=${line#*|}; options=${rest%%|*}; text=${rest#*|}
  log=$work/without-$package.log
  case " $done " in
    *" $package "*) ;;
    *) done="$done $package"
       configure "without-$package" -DCMAKE_DISABLE_FIND_PACKAGE_$package=ON $options &&
         echo "configure without $package succeeded" >>"$log" ;;
  esac
  if grep -q "configure without $package succeeded" "$log"; then
    echo "FAIL: configure without $package did not stop (log: $log)"; failures=$((failures + 1))
  elif ! tr -s ' \n' '  ' <"$log" | grep -q -F -- "$text"; then
    echo "FAIL: configure without $package does not say \"$text\" (log: $log)"; failures=$((failures + 1))
  fi
done
IFS=$old_ifs

if ! configure bundle-only -DLT_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
     -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON -DCMAKE_DISABLE_FIND_PACKAGE_JUCE=ON \
     -DLT_BUILD_LV2=OFF -DCMAKE_DISABLE_FIND_PACKAGE_LV2=ON; then
  echo "FAIL: -DLT_BUILD_TESTS=OFF still needs a library (log: $work/bundle-only.log)"; failures=$((failures + 1))
fi

if [ "$failures" -eq 0 ]; then
  echo "configure without GoogleTest, nlohmann-json, JUCE or the LV2 headers: stops naming the packages and the option"
else
  exit 1
fi
