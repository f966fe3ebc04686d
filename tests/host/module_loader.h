// Loads a plug-in module the way a host does: the library file from its
// bundle, the platform entry, GetPluginFactory, and the exit and unload at the
// end. On Windows the loader's process attach and detach stand for entry and
// exit.
#pragma once

#include <string>

#include "vst3/interfaces.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace host {

class LoadedModule {
public:
    LoadedModule() = default;
    explicit LoadedModule(const std::string& libraryFile) { load(libraryFile); }
    ~LoadedModule() { unload(); }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Opens the library and calls its entry. False if either fails.
    bool load(const std::string& libraryFile) {
#if defined(_WIN32)
        handle_ = LoadLibraryA(windowsPath(libraryFile).c_str());
#else
        handle_ = dlopen(libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
        if (handle_ == nullptr) return false;
        entered_ = callEntry();
        return entered_;
    }

    // Calls the exit (if entered) and closes the library. Returns the exit's result.
    bool unload() {
        bool result = false;
        if (handle_ == nullptr) return result;
        if (entered_) result = callExit();
        entered_ = false;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
        handle_ = nullptr;
        return result;
    }

    bool loaded() const { return handle_ != nullptr; }

    void* symbol(const char* name) const {
        if (handle_ == nullptr) return nullptr;
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
        return dlsym(handle_, name);
#endif
    }

    template <typename Function>
    Function* function(const char* name) const {
        return reinterpret_cast<Function*>(symbol(name));
    }

    vst::IPluginFactory* factory() const {
        auto* get = function<vst::IPluginFactory*()>("GetPluginFactory");
        return get != nullptr ? get() : nullptr;
    }

    // The platform entry and exit, for tests that count entries themselves.
    bool callEntry() const {
#if defined(_WIN32)
        return true;
#elif defined(__APPLE__)
        auto* entry = function<bool(void*)>("bundleEntry");
        return entry != nullptr && entry(nullptr);
#else
        auto* entry = function<bool(void*)>("ModuleEntry");
        return entry != nullptr && entry(handle_);
#endif
    }
    bool callExit() const {
#if defined(_WIN32)
        return true;
#elif defined(__APPLE__)
        auto* exit = function<bool()>("bundleExit");
        return exit != nullptr && exit();
#else
        auto* exit = function<bool()>("ModuleExit");
        return exit != nullptr && exit();
#endif
    }

#if defined(_WIN32)
    // Build paths are Unix paths when the tests run under wine.
    static std::string windowsPath(std::string path) {
        for (char& c : path)
            if (c == '/') c = '\\';
        if (!path.empty() && path[0] == '\\') path = "Z:" + path;
        return path;
    }
#endif

private:
    void* handle_ = nullptr;
    bool entered_ = false;
};

}  // namespace host
