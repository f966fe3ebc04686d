# The checks every plug-in binary's export test makes (sourced): what a
# shared object or DLL exports, what it needs at run time, and its stack.
# Each prints what it found against what it expected and sets status=1 when
# they differ; the caller starts with status=0.

# ELF: the dynamic symbols defined, as "name name ..." (or "type name;..." with
# the argument "typed"), against $2.
check_elf_exports() { # $1 = file, $2 = expected, $3 = "typed" or empty
  if [ "${3:-}" = typed ]; then
    got=$(nm -D --defined-only "$1" | awk '{print $2 " " $3}' | sort | tr '\n' ';')
  else
    got=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
  fi
  [ "$got" = "$2" ] || { echo "exports: '$got', expected '$2'"; status=1; }
}

# ELF: the C and math libraries alone, and a stack that is not executable.
check_elf_needs() { # $1 = file
  needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
  [ "$needed" = "libc.so.6 libm.so.6 " ] || { echo "needed libraries: '$needed', expected 'libc.so.6 libm.so.6 '"; status=1; }
  stack=$(readelf -lW "$1" | awk '$1 == "GNU_STACK" {print $7}')
  [ "$stack" = "RW" ] || { echo "GNU_STACK flags: '$stack', expected RW"; status=1; }
}

# PE: the export table's names against $3, and KERNEL32 and msvcrt alone.
check_pe() { # $1 = objdump, $2 = dll, $3 = expected exports "name name "
  headers=$("$1" -p "$2")
  exports=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '$1 == "[" && NF == 3 {print $3}' | sort | tr '\n' ' ')
  [ "$exports" = "$3" ] || { echo "exports: '$exports', expected '$3'"; status=1; }
  dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
  [ "$dlls" = "KERNEL32.DLL MSVCRT.DLL " ] || { echo "imported DLLs: '$dlls', expected 'KERNEL32.DLL MSVCRT.DLL '"; status=1; }
}
