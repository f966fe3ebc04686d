#!/bin/sh
# The shipped Linux module exports only its entry names, needs only the C and
# math libraries, and asks for no executable stack.
set -eu
so="$1"
status=0

exports=$(nm -D --defined-only "$so" | awk '{print $3}' | sort | tr '\n' ' ')
expected="GetPluginFactory ModuleEntry ModuleExit TCharToD "
if [ "$exports" != "$expected" ]; then
  echo "exports: '$exports', expected '$expected'"; status=1
fi

needed=$(readelf -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
if [ "$needed" != "libc.so.6 libm.so.6 " ]; then
  echo "needed libraries: '$needed', expected 'libc.so.6 libm.so.6 '"; status=1
fi

stack=$(readelf -lW "$so" | awk '$1 == "GNU_STACK" {print $7}')
if [ "$stack" != "RW" ]; then
  echo "GNU_STACK flags: '$stack', expected RW"; status=1
fi

[ $status -eq 0 ] && echo "exports, dependencies and stack as expected"
exit $status
