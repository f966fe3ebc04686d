#!/bin/sh
# The shipped Linux CLAP file exports clap_entry alone (a data object), needs
# only the C and math libraries, and asks for no executable stack.
set -eu
so="$1"
status=0

exports=$(nm -D --defined-only "$so" | awk '{print $2 " " $3}' | sort | tr '\n' ';')
if [ "$exports" != "D clap_entry;" ]; then
  echo "exports: '$exports', expected 'D clap_entry;'"; status=1
fi

needed=$(readelf -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
if [ "$needed" != "libc.so.6 libm.so.6 " ]; then
  echo "needed libraries: '$needed', expected 'libc.so.6 libm.so.6 '"; status=1
fi

stack=$(readelf -lW "$so" | awk '$1 == "GNU_STACK" {print $7}')
if [ "$stack" != "RW" ]; then
  echo "GNU_STACK flags: '$stack', expected RW"; status=1
fi

flags=$(readelf -d "$so" | sed -n 's/.*(FLAGS_1).*Flags: *//p')
case " $flags " in
  *" NOW "*) ;;
  *) echo "FLAGS_1: '$flags', expected NOW (bound at load)"; status=1 ;;
esac

[ $status -eq 0 ] && echo "exports, dependencies, binding and stack as expected"
exit $status
