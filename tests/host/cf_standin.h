// A stand-in for the CoreFoundation and AudioToolbox calls the Audio Unit
// makes, for running it off a Mac: reference-counted strings, numbers, data,
// arrays and dictionaries with exactly the C functions of au::'s declarations
// (src/au/au_abi.h), and AudioUnitRender and AudioUnitGetProperty over the
// component instances a test host makes. Built as a shared library
// (lt_cf_standin) that the Linux test module's open names bind to; the same
// functions, by their Mach-O names, are in standinSymbols() for a loader of
// the macOS binary.
//
// Strict where the real library would crash or leak silently: a null or
// foreign object, a release below zero or a use after the last release aborts
// with a message (a released object keeps its memory a while, marked dead, so
// that a stale pointer is never taken for a new object at the same address),
// and liveObjects() lets a test see that every object handed
// out came back. Thread-safe counts; the objects themselves are immutable
// except dictionaries, which a single thread fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "au/au_abi.h"

// The record behind a host's AudioUnit handle: the interface table the
// component's factory returned, whose address is also its `self`.
namespace au {
struct ComponentInstanceRecord {
    AudioComponentPlugInInterface* plugin;
};
}  // namespace au

namespace cf {

// One name a loader binds, by its Mach-O spelling, with its address.
struct SymbolAddress {
    const char* name;
    void* address;
};
const std::vector<SymbolAddress>& standinSymbols();

// The CF objects alive now (made and not yet released to zero).
long liveObjects();

// Test-side views of objects (the object is not released).
std::string text(au::CFStringRef string);
std::vector<uint8_t> bytes(au::CFDataRef data);

// A +1 dictionary of CF values (retaining, compared by content), and its
// setters, for tests that build ClassInfo dictionaries of their own.
au::CFMutableDictionaryRef newDictionary();
void setNumber(au::CFMutableDictionaryRef dict, const char* key, int32_t value);
void setString(au::CFMutableDictionaryRef dict, const char* key, const char* value);
void setData(au::CFMutableDictionaryRef dict, const char* key, const std::vector<uint8_t>& value);
void setFloatNumber(au::CFMutableDictionaryRef dict, const char* key, double value);
au::CFTypeRef value(au::CFDictionaryRef dict, const char* key);  // not retained; null if absent
bool numberValue(au::CFTypeRef number, int32_t& value);
au::CFIndex arrayCount(au::CFArrayRef array);
const void* arrayValue(au::CFArrayRef array, au::CFIndex index);
int32_t retainCount(au::CFTypeRef object);

}  // namespace cf
