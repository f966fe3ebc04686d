#!/bin/sh
# The shipped Linux module exports only its entry names, needs only the C and
# math libraries, and asks for no executable stack.
set -eu
. "$(dirname "$0")/../host/binary_checks.sh"
status=0
check_elf_exports "$1" "GetPluginFactory ModuleEntry ModuleExit TCharToD "
check_elf_needs "$1"
[ $status -eq 0 ] && echo "exports, dependencies and stack as expected"
exit $status
