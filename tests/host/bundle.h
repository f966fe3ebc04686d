// Where a host finds the library file of a .vst3 bundle folder on this
// platform: Contents/<machine>-linux/<name>.so, Contents/x86_64-win/<name>.vst3
// or Contents/MacOS/<name>, where <name> is the folder's name without .vst3.
#pragma once

#include <string>

namespace host {

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr const char* kBundleMachine = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr const char* kBundleMachine = "aarch64";
#endif

// The folder within Contents that holds the library, and the library's suffix.
#if defined(_WIN32)
inline std::string bundleLibraryFolder() { return std::string(kBundleMachine) + "-win"; }
inline constexpr const char* kBundleLibrarySuffix = ".vst3";
#elif defined(__APPLE__)
inline std::string bundleLibraryFolder() { return "MacOS"; }
inline constexpr const char* kBundleLibrarySuffix = "";
#else
inline std::string bundleLibraryFolder() { return std::string(kBundleMachine) + "-linux"; }
inline constexpr const char* kBundleLibrarySuffix = ".so";
#endif

// The library path of the bundle folder `bundle` (trailing slashes allowed).
// Whether it exists is for the caller to find out.
inline std::string bundleLibrary(std::string bundle) {
    while (bundle.size() > 1 && (bundle.back() == '/' || bundle.back() == '\\')) bundle.pop_back();
    const std::size_t slash = bundle.find_last_of("/\\");
    std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".vst3") == 0) name.resize(name.size() - 5);
    return bundle + "/Contents/" + bundleLibraryFolder() + "/" + name + kBundleLibrarySuffix;
}

}  // namespace host
