// Loads a plug-in module the way a host does: the library file from its
// bundle, the platform entry, GetPluginFactory, and the exit and unload at the
// end. On Windows the loader's process attach and detach stand for entry and
// exit. A build with the Mach-O loader (LT_HOST_MACHO) opens a macOS binary
// through it instead, and calls the macOS entry and exit.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "vst3/interfaces.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#if defined(LT_HOST_MACHO)
#include "host/macho_loader.h"
#endif

namespace host {

#if defined(_WIN32)
// Build paths are Unix paths when the tests run under wine.
inline std::string windowsPath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    if (!path.empty() && path[0] == '\\') path = "Z:" + path;
    return path;
}
#endif

// A shared library opened with immediate binding, as hosts open plug-ins, and
// closed when it goes.
class Library {
public:
    Library() = default;
    explicit Library(const std::string& file) { open(file); }
    ~Library() { close(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool open(const std::string& file) {
        close();
#if defined(LT_HOST_MACHO)
        if (macho::isMachO(file)) {
            std::string error;
            image_ = macho::Image::load(file, error);
            if (image_ == nullptr) std::fprintf(stderr, "%s\n", error.c_str());
            return image_ != nullptr;
        }
#endif
#if defined(_WIN32)
        handle_ = LoadLibraryA(windowsPath(file).c_str());
#else
        handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
        return handle_ != nullptr;
    }
    void close() {
#if defined(LT_HOST_MACHO)
        image_.reset();
#endif
        if (handle_ == nullptr) return;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
        handle_ = nullptr;
    }
    bool isOpen() const { return handle_ != nullptr || isMachO(); }
    // A macOS binary, opened through the Mach-O loader.
    bool isMachO() const {
#if defined(LT_HOST_MACHO)
        return image_ != nullptr;
#else
        return false;
#endif
    }
    void* handle() const { return handle_; }

    void* symbol(const char* name) const {
#if defined(LT_HOST_MACHO)
        if (image_ != nullptr) return image_->symbol(name);
#endif
        if (handle_ == nullptr) return nullptr;
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
        return dlsym(handle_, name);
#endif
    }

private:
    void* handle_ = nullptr;
#if defined(LT_HOST_MACHO)
    std::unique_ptr<macho::Image> image_;
#endif
};

class LoadedModule {
public:
    LoadedModule() = default;
    explicit LoadedModule(const std::string& libraryFile) { load(libraryFile); }
    ~LoadedModule() { unload(); }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Opens the library and calls its entry. False if either fails.
    bool load(const std::string& libraryFile) {
        if (!library_.open(libraryFile)) return false;
        entered_ = callEntry();
        return entered_;
    }

    // Calls the exit (if entered) and closes the library. Returns the exit's result.
    bool unload() {
        bool result = false;
        if (!library_.isOpen()) return result;
        if (entered_) result = callExit();
        entered_ = false;
        library_.close();
        return result;
    }

    bool loaded() const { return library_.isOpen(); }

    void* symbol(const char* name) const { return library_.symbol(name); }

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
#else
        if (macOS()) {
            auto* entry = function<bool(void*)>("bundleEntry");
            return entry != nullptr && entry(nullptr);
        }
        auto* entry = function<bool(void*)>("ModuleEntry");
        return entry != nullptr && entry(library_.handle());
#endif
    }
    bool callExit() const {
#if defined(_WIN32)
        return true;
#else
        auto* exit = function<bool()>(macOS() ? "bundleExit" : "ModuleExit");
        return exit != nullptr && exit();
#endif
    }

    static std::string windowsPath(std::string path) {
#if defined(_WIN32)
        return host::windowsPath(std::move(path));
#else
        return path;
#endif
    }

private:
    bool macOS() const {
#if defined(__APPLE__)
        return true;
#else
        return library_.isMachO();
#endif
    }
    Library library_;
    bool entered_ = false;
};

}  // namespace host
