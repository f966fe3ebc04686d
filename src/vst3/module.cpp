// The module's exported entry points: GetPluginFactory on every platform, and
// the platform's entry and exit (ModuleEntry/ModuleExit on Linux,
// bundleEntry/bundleExit on macOS, DllMain on Windows), which count the entries
// and work out the module's own directories from its library file. The host
// calls entry and exit one at a time, around all other use of the module.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "factory.h"
#include "platform/platform.h"

#if LT_WINDOWS
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#include <climits>
#endif

namespace lt {

int32_t refs = 0;
char* bindir = nullptr;   // the folder that holds the library file
char* datadir = nullptr;  // the bundle's Contents/Resources folder

}  // namespace lt

using lt::bindir;
using lt::datadir;
using lt::refs;

// [any thread, between entry and exit]
LT_EXPORT vst::IPluginFactory* PLUGIN_API GetPluginFactory() { return &lt::factory; }

#if !LT_WINDOWS

namespace {

// vsnprintf-measured, malloc'ed formatting; null when out of memory.
__attribute__((format(printf, 1, 2))) char* x_asprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) return nullptr;
    auto* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    if (text == nullptr) return nullptr;
    va_start(args, format);
    std::vsprintf(text, format, args);
    va_end(args);
    return text;
}

// [loader or control thread, one at a time, after all other use]
bool vstExit() {
    if (--refs != 0) return true;
    std::free(bindir);
    std::free(datadir);
    bindir = nullptr;
    datadir = nullptr;
    return false;
}

// [loader or control thread, one at a time, before all other use]
bool vstEntry() {
    if (refs != 0) {
        ++refs;
        return true;
    }
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&vstExit), &info) == 0 || info.dli_fname == nullptr) return false;
    char* path = realpath(info.dli_fname, nullptr);
    if (path == nullptr) return false;
    if (char* slash = std::strrchr(path, '/')) *slash = 0;
    bindir = strdup(path);
    if (bindir == nullptr) {
        std::free(path);
        return false;
    }
    if (char* slash = std::strrchr(path, '/')) *slash = 0;
    datadir = x_asprintf("%s/Resources", path);
    std::free(path);
    if (datadir == nullptr) {
        std::free(bindir);
        bindir = nullptr;
        return false;
    }
    ++refs;
    return true;
}

}  // namespace

#if LT_LINUX
// [loader or control thread, before all other use]
LT_EXPORT bool ModuleEntry(void*) { return vstEntry(); }
// [loader or control thread, after all other use]
LT_EXPORT bool ModuleExit() { return vstExit(); }
#else
// [loader or control thread, before all other use]
LT_EXPORT bool bundleEntry(void*) { return vstEntry(); }
// [loader or control thread, after all other use]
LT_EXPORT bool bundleExit() { return vstExit(); }
#endif

#else  // LT_WINDOWS

namespace {

// The path up to its last backslash, in a new heap block; `suffix` appended.
char* cutAtLastBackslash(char* path, const char* suffix) {
    if (char* slash = std::strrchr(path, '\\')) *slash = 0;
    const std::size_t length = std::strlen(path) + std::strlen(suffix);
    auto* text = static_cast<char*>(std::malloc(length + 1));
    if (text != nullptr) std::snprintf(text, length + 1, "%s%s", path, suffix);
    return text;
}

// [loader thread, under the loader lock]
BOOL processAttach() {
    if (refs != 0) {
        ++refs;
        return TRUE;
    }
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&bindir), &module))
        return FALSE;
    char path[MAX_PATH];
    if (GetModuleFileNameA(module, path, MAX_PATH) == 0) return FALSE;
    bindir = cutAtLastBackslash(path, "");
    datadir = bindir != nullptr ? cutAtLastBackslash(path, "\\Resources") : nullptr;
    if (datadir == nullptr) {
        std::free(bindir);
        bindir = nullptr;
        return FALSE;
    }
    ++refs;
    return TRUE;
}

// [loader thread, under the loader lock]
void processDetach() {
    if (--refs != 0) return;
    std::free(bindir);
    std::free(datadir);
    bindir = nullptr;
    datadir = nullptr;
}

}  // namespace

// [loader thread, under the loader lock]
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            return processAttach();
        case DLL_PROCESS_DETACH:
            processDetach();
            return TRUE;
        default:
            return TRUE;
    }
}

#endif

#if defined(LT_MODULE_PROBE)
// Test builds only: lets the tests see the entry count and both directories.
// [any thread; test builds only]
LT_EXPORT void lanterfellProbeModule(int32_t* entries, const char** libraryDir, const char** resourceDir) {
    *entries = refs;
    *libraryDir = bindir;
    *resourceDir = datadir;
}
#endif
