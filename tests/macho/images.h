// Inside the loader: the list of mapped images that dladdr's shim answers
// from, and the export-trie lookup the image and weak binds share. The list
// changes only while one thread loads or unloads; dladdr's shim reads it from
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/macho_loader.h"

namespace macho {

// `map` covers `size` bytes; `header` is the Mach-O header in it; `path` stays
// valid until forgetImage. False when the list is full.
bool rememberImage(const void* map, std::size_t size, const void* header, const char* path);
void forgetImage(const void* map);

// The image holding `address`: its path and header, or false.
bool imageAt(const void* address, const char** path, const void** header);

// The address of `name` (Mach-O spelling) in the export trie of `state`'s image.
void* exportAddress(const Image::State& state, const uint8_t* trie, std::size_t size, std::string_view name);

}  // namespace macho
