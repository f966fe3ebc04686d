/* A stand-in for a host that keeps a plug-in loaded, for the installer tests:
   loads the module given, writes READY_FILE once it holds it, and lets it go
   when STOP_FILE appears. Exit code 0, or 1 when the module does not load.
   Usage: hold_module MODULE READY_FILE STOP_FILE */
#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t **argv) {
  if (argc != 4) {
    fputs("usage: hold_module MODULE READY_FILE STOP_FILE\n", stderr);
    return 2;
  }
  HMODULE module = LoadLibraryW(argv[1]);
  if (!module) {
    fprintf(stderr, "hold_module: LoadLibrary failed (%lu)\n", GetLastError());
    return 1;
  }
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (ready != INVALID_HANDLE_VALUE)
    CloseHandle(ready);
  while (GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES)
    Sleep(50);
  FreeLibrary(module);
  return 0;
}
