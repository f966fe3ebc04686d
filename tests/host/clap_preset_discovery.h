// The host side of CLAP preset discovery as a strict indexing host drives it:
// an indexer that keeps what a provider declares, a metadata receiver that
// keeps what it reports, both noting each misuse a validating host rejects
// (calls outside init or get_metadata or on another thread, setters before a
// preset, empty or malformed texts, a preset without a plug-in, mixed keyed
// and unkeyed presets, both timestamps unknown, any on_error), and a crawl of
// one provider in the host's order: create, init, get_metadata of every
// declared location, destroy.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include "clap/clap_abi.h"

namespace host {

// Non-null, non-empty and well-formed UTF-8.
inline bool goodText(const char* text) {
    if (text == nullptr || *text == 0) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s != 0) {
        const unsigned c = *s++;
        // Bytes that must follow, read from the lead byte: 0xC3 gives 1, 0xE2 gives 2, 0xF0 gives
        // 3. A continuation byte in lead position, such as 0xA9, or anything from 0xF8 up gives -1
        // and fails the text.
        const int more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (more < 0) return false;
        for (int k = 0; k < more; ++k) {
            // A text cut off inside a character fails here at its terminator, since 0 is no
            // continuation byte, so the scan does not run past the end.
            if ((*s++ & 0xC0) != 0x80) return false;
        }
    }
    return true;
}

// An owned copy of a declared location, so it does not depend on the provider's strings.
// locationNull keeps null apart from empty, and crawlPresets uses it to hand null back to
// get_metadata.
struct ClapPresetLocation {
    uint32_t flags = 0;
    std::string name;
    uint32_t kind = 0;
    bool locationNull = true;
    std::string location;
};

// The C table's callbacks are captureless lambdas that find this object again through
// indexer_data. Each first goes through from(), which notes calls at the wrong time or on the
// wrong thread, then checks its arguments; misuses are collected in faults and the crawl goes on.
struct ClapPresetIndexer {
    clap::clap_preset_discovery_indexer indexer{};
    std::vector<ClapPresetLocation> locations;
    int filetypes = 0;
    int soundpacks = 0;
    // Sets only the answer of declare_location; a non-null location is recorded either way.
    bool acceptLocations = true;
    bool inInit = false;  // set by the crawl around provider->init
    // The thread that builds the indexer, against which from() checks callers.
    std::thread::id thread = std::this_thread::get_id();
    std::vector<std::string> faults;

    ClapPresetIndexer() {
        indexer.clap_version = clap::kVersion;
        indexer.name = "lanterfell test indexer";
        indexer.vendor = "";
        indexer.url = "";
        indexer.version = "1.0";
        indexer.indexer_data = this;
        indexer.declare_filetype = [](const clap::clap_preset_discovery_indexer* i,
                                      const clap::clap_preset_discovery_filetype* filetype) {
            ClapPresetIndexer* self = from(i, "declare_filetype");
            ++self->filetypes;
            // goodText comes before the leading-dot test, so the extension is known to be
            // non-empty when its first character is read: "preset" passes, ".preset" is refused.
            if (filetype == nullptr || !goodText(filetype->name) || !goodText(filetype->file_extension) ||
                filetype->file_extension[0] == '.') {
                self->faults.push_back("a file type without a name or extension, or with a leading dot");
                return false;
            }
            return true;
        };
        indexer.declare_location = [](const clap::clap_preset_discovery_indexer* i,
                                      const clap::clap_preset_discovery_location* location) {
            ClapPresetIndexer* self = from(i, "declare_location");
            if (location == nullptr) {
                self->faults.push_back("a null location");
                return false;
            }
            ClapPresetLocation kept;
            kept.flags = location->flags;
            kept.name = location->name != nullptr ? location->name : "";
            kept.kind = location->kind;
            kept.locationNull = location->location == nullptr;
            kept.location = location->location != nullptr ? location->location : "";
            // Kept before the checks below, so a faulty location is still crawled; its faults do
            // not change the answer either. Only a null record is dropped.
            self->locations.push_back(kept);
            if (!goodText(location->name)) self->faults.push_back("a location without a name");
            struct stat info {};
            if (location->kind == clap::kPresetLocationFile) {
                if (location->location == nullptr || location->location[0] != '/' || stat(location->location, &info) != 0)
                    self->faults.push_back("a file location that is no existing absolute path");
            } else if (location->kind == clap::kPresetLocationPlugin) {
                if (location->location != nullptr) self->faults.push_back("a plug-in location with a path");
            } else {
                self->faults.push_back("a location of unknown kind " + std::to_string(location->kind));
            }
            return self->acceptLocations;
        };
        indexer.declare_soundpack = [](const clap::clap_preset_discovery_indexer* i,
                                       const clap::clap_preset_discovery_soundpack* soundpack) {
            ClapPresetIndexer* self = from(i, "declare_soundpack");
            ++self->soundpacks;
            if (soundpack == nullptr || !goodText(soundpack->id) || !goodText(soundpack->name)) {
                self->faults.push_back("a sound pack without an id or name");
                return false;
            }
            return true;
        };
        indexer.get_extension = [](const clap::clap_preset_discovery_indexer* i, const char*) -> const void* {
            // Called for its checks alone; no extension is offered, whatever the id.
            from(i, "get_extension");
            return nullptr;
        };
    }
    ClapPresetIndexer(const ClapPresetIndexer&) = delete;
    ClapPresetIndexer& operator=(const ClapPresetIndexer&) = delete;

    const clap::clap_preset_discovery_indexer* get() const { return &indexer; }

    // The indexer of a call, noting a call outside init or from another thread.
    static ClapPresetIndexer* from(const clap::clap_preset_discovery_indexer* i, const char* what) {
        // The two checks are independent, so one call can leave two faults, and the object is
        // returned regardless.
        auto* self = static_cast<ClapPresetIndexer*>(i->indexer_data);
        if (!self->inInit) self->faults.push_back(std::string(what) + " outside init");
        if (std::this_thread::get_id() != self->thread) self->faults.push_back(std::string(what) + " on another thread");
        return self;
    }
};

// One preset as the receiver heard of it.
struct ClapPresetRecord {
    std::string name;
    // Also true for an empty key, unlike locationNull, which is true for null only.
    bool keyNull = true;
    std::string key;
    std::vector<std::pair<std::string, std::string>> pluginIds;  // abi, id
    // Tells set_flags(0) from no call at all.
    bool flagsSet = false;
    uint32_t flags = 0;
    std::vector<std::string> creators;
    std::vector<std::string> features;
    int otherSetters = 0;  // soundpack, description, timestamps, extra info
    // Filled in by crawlPresets, as the receiver does not know which location it serves.
    std::size_t location = 0;  // the crawl's location whose get_metadata reported it
};

// Gathers the presets of one get_metadata call. begin_preset appends a record, the setters act on
// the latest one through current(), and endPreset() closes records off. Like the indexer, it notes
// misuses in faults instead of stopping.
struct ClapPresetReceiver {
    clap::clap_preset_discovery_metadata_receiver receiver{};
    std::vector<ClapPresetRecord> presets;
    int beginCalls = 0;
    // With 2, calls 0 and 1 are kept and call 2 is refused, so beginCalls is 3 and presets holds
    // two.
    int stopAfter = -1;  // begin_preset answers false from this call on (0 = the first)
    bool stopped = false;
    int errors = 0;  // on_error
    bool inGetMetadata = false;  // set by the crawl around get_metadata
    std::thread::id thread = std::this_thread::get_id();
    std::vector<std::string> faults;

    ClapPresetReceiver() {
        receiver.receiver_data = this;
        receiver.on_error = [](const clap::clap_preset_discovery_metadata_receiver* r, int32_t, const char*) {
            ClapPresetReceiver* self = from(r, "on_error");
            ++self->errors;
            self->faults.push_back("on_error");
        };
        receiver.begin_preset = [](const clap::clap_preset_discovery_metadata_receiver* r, const char* name,
                                   const char* key) {
            ClapPresetReceiver* self = from(r, "begin_preset");
            // A new preset closes the one before it, even if this call is then refused. At the
            // first call there is nothing to close.
            self->endPreset();
            const int call = self->beginCalls++;
            if (self->stopAfter >= 0 && call >= self->stopAfter) {
                self->stopped = true;
                return false;
            }
            ClapPresetRecord record;
            record.name = name != nullptr ? name : "";
            record.keyNull = key == nullptr || *key == 0;  // an empty key counts as none
            record.key = key != nullptr ? key : "";
            // A name is required only beside a key. Without a key it may be missing, but the next
            // check still wants valid UTF-8 if it is there.
            if (!record.keyNull && !goodText(name)) self->faults.push_back("a keyed preset without a name");
            if (name != nullptr && *name != 0 && !goodText(name)) self->faults.push_back("a name that is no UTF-8");
            if (!record.keyNull && !goodText(key)) self->faults.push_back("a key that is no UTF-8");
            // Runs before the new record is stored, so it is not compared with itself. Each
            // conflicting earlier preset adds a fault: a third unkeyed preset adds two more to the
            // one from the second.
            for (const ClapPresetRecord& other : self->presets) {
                if (other.keyNull != record.keyNull) self->faults.push_back("keyed and unkeyed presets in one call");
                if (other.keyNull && record.keyNull) self->faults.push_back("more than one unkeyed preset");
            }
            self->presets.push_back(record);
            return true;
        };
        receiver.add_plugin_id = [](const clap::clap_preset_discovery_metadata_receiver* r,
                                    const clap::clap_universal_plugin_id* id) {
            ClapPresetReceiver* self = from(r, "add_plugin_id");
            ClapPresetRecord* preset = self->current("add_plugin_id");
            if (preset == nullptr) return;
            // A bad id is not stored, so the preset can also be reported by endPreset() as one for
            // no plug-in.
            if (id == nullptr || !goodText(id->abi) || !goodText(id->id)) {
                self->faults.push_back("a plug-in id without an abi or id");
                return;
            }
            const std::string abi = id->abi;
            std::string lower = abi;
            // Lowers ASCII letters to find other spellings of "clap": "CLAP" or "Clap" is a fault,
            // while an altogether different abi is not. The pair is stored either way, as given.
            for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (lower == "clap" && abi != "clap") self->faults.push_back("abi \"" + abi + "\"");
            preset->pluginIds.emplace_back(abi, id->id);
        };
        receiver.set_soundpack_id = [](const clap::clap_preset_discovery_metadata_receiver* r, const char* id) {
            from(r, "set_soundpack_id")->other("set_soundpack_id", id);
        };
        receiver.set_flags = [](const clap::clap_preset_discovery_metadata_receiver* r, uint32_t flags) {
            ClapPresetRecord* preset = from(r, "set_flags")->current("set_flags");
            if (preset == nullptr) return;
            preset->flagsSet = true;
            preset->flags = flags;
        };
        receiver.add_creator = [](const clap::clap_preset_discovery_metadata_receiver* r, const char* creator) {
            ClapPresetReceiver* self = from(r, "add_creator");
            ClapPresetRecord* preset = self->current("add_creator");
            if (preset == nullptr) return;
            if (!goodText(creator)) self->faults.push_back("an empty creator");
            preset->creators.emplace_back(creator != nullptr ? creator : "");
        };
        receiver.set_description = [](const clap::clap_preset_discovery_metadata_receiver* r, const char* text) {
            from(r, "set_description")->other("set_description", text);
        };
        receiver.set_timestamps = [](const clap::clap_preset_discovery_metadata_receiver* r,
                                     clap::clap_timestamp creation, clap::clap_timestamp modification) {
            ClapPresetReceiver* self = from(r, "set_timestamps");
            // One unknown timestamp is allowed. The literal passed on below merely satisfies the
            // text check in other(), which then counts the call.
            if (creation == clap::kTimestampUnknown && modification == clap::kTimestampUnknown)
                self->faults.push_back("both timestamps unknown");
            self->other("set_timestamps", "timestamps");
        };
        receiver.add_feature = [](const clap::clap_preset_discovery_metadata_receiver* r, const char* feature) {
            ClapPresetReceiver* self = from(r, "add_feature");
            ClapPresetRecord* preset = self->current("add_feature");
            if (preset == nullptr) return;
            if (!goodText(feature)) self->faults.push_back("an empty feature");
            preset->features.emplace_back(feature != nullptr ? feature : "");
        };
        receiver.add_extra_info = [](const clap::clap_preset_discovery_metadata_receiver* r, const char* key,
                                     const char* value) {
            ClapPresetReceiver* self = from(r, "add_extra_info");
            // The key is checked here and the value in other(), so a call outside a preset can
            // note both a bad key and its misplacement.
            if (!goodText(key)) self->faults.push_back("extra information without a key");
            self->other("add_extra_info", value);
        };
    }
    ClapPresetReceiver(const ClapPresetReceiver&) = delete;
    ClapPresetReceiver& operator=(const ClapPresetReceiver&) = delete;

    const clap::clap_preset_discovery_metadata_receiver* get() const { return &receiver; }

    // The presets begun so far are complete (at the next begin_preset, and
    // from the crawl after get_metadata): each must name a plug-in.
    void endPreset() {
        // checked moves on over the records already judged, so each preset is reported at most
        // once. The crawl's call after get_metadata covers the last preset, which no later
        // begin_preset closes.
        for (; checked < presets.size(); ++checked) {
            if (presets[checked].pluginIds.empty()) faults.push_back("a preset for no plug-in: " + presets[checked].name);
        }
    }

private:
    std::size_t checked = 0;

    static ClapPresetReceiver* from(const clap::clap_preset_discovery_metadata_receiver* r, const char* what) {
        auto* self = static_cast<ClapPresetReceiver*>(r->receiver_data);
        if (!self->inGetMetadata) self->faults.push_back(std::string(what) + " outside get_metadata");
        if (std::this_thread::get_id() != self->thread) self->faults.push_back(std::string(what) + " on another thread");
        return self;
    }
    // The preset a setter applies to: the latest begun, unless the receiver
    // stopped or none was begun.
    ClapPresetRecord* current(const char* what) {
        // Tested before the empty case: presets accepted earlier are still in the list, and a late
        // setter would otherwise change the last of them.
        if (stopped) {
            faults.push_back(std::string(what) + " after begin_preset answered false");
            return nullptr;
        }
        if (presets.empty()) {
            faults.push_back(std::string(what) + " before begin_preset");
            return nullptr;
        }
        // Valid until the next begin_preset, whose push_back can move the records.
        return &presets.back();
    }
    // Shared by the setters whose value is not kept. The call is counted even if its text is bad,
    // but not if there is no current preset.
    void other(const char* what, const char* text) {
        ClapPresetRecord* preset = current(what);
        if (preset == nullptr) return;
        if (!goodText(text)) faults.push_back(std::string(what) + " with an empty text");
        ++preset->otherSetters;
    }
};

// What one provider gave a crawl.
struct ClapPresetCrawl {
    // An early return leaves the later fields at these defaults, so initialised is false both when
    // create failed and when init refused.
    bool created = false;
    bool descriptorMatches = false;  // provider->desc equals the factory's descriptor
    bool initialised = false;
    std::vector<ClapPresetLocation> locations;
    int filetypes = 0;
    int soundpacks = 0;
    // Parallel to locations when init succeeded; empty otherwise.
    std::vector<bool> metadataResults;  // get_metadata of each location
    std::vector<ClapPresetRecord> presets;
    int errors = 0;
    std::vector<std::string> faults;
};

// Compares contents, as the provider may hold its own copy of the descriptor. Strings match when
// both are null or both are equal text; null and "" differ. A null descriptor on either side is no
// match.
inline bool sameDescriptor(const clap::clap_preset_discovery_provider_descriptor* a,
                           const clap::clap_preset_discovery_provider_descriptor* b) {
    const auto same = [](const char* x, const char* y) {
        return (x == nullptr && y == nullptr) || (x != nullptr && y != nullptr && std::string(x) == y);
    };
    return a != nullptr && b != nullptr && a->clap_version.major == b->clap_version.major &&
           a->clap_version.minor == b->clap_version.minor && a->clap_version.revision == b->clap_version.revision &&
           same(a->id, b->id) && same(a->name, b->name) && same(a->vendor, b->vendor);
}

// The provider of descriptor `index` crawled as an indexing host does. The
// create call must not touch the indexer, the descriptor must be the
// factory's, and every declared location gets one get_metadata call.
inline ClapPresetCrawl crawlPresets(const clap::clap_preset_discovery_factory* factory, uint32_t index) {
    ClapPresetCrawl out;
    const clap::clap_preset_discovery_provider_descriptor* descriptor = factory->get_descriptor(factory, index);
    if (descriptor == nullptr || !goodText(descriptor->id) || !goodText(descriptor->name) ||
        descriptor->clap_version.major < 1) {
        out.faults.push_back("no usable descriptor");
        return out;
    }
    // inInit is still false during create, so a provider that calls the indexer there is noted as
    // calling outside init. The indexer outlives the provider, which is destroyed below.
    ClapPresetIndexer indexer;
    const clap::clap_preset_discovery_provider* provider = factory->create(factory, indexer.get(), descriptor->id);
    out.created = provider != nullptr;
    if (provider == nullptr) return out;
    indexer.inInit = true;
    out.initialised = provider->init(provider);
    indexer.inInit = false;
    out.descriptorMatches = sameDescriptor(provider->desc, descriptor);
    // No get_metadata follows a failed init, but destroy below still runs, once for the provider
    // created.
    if (out.initialised) {
        for (std::size_t index = 0; index < indexer.locations.size(); ++index) {
            const ClapPresetLocation& location = indexer.locations[index];
            // A fresh receiver for each location, so stopping and the rule on keyed and unkeyed
            // presets apply within one get_metadata call and do not carry over.
            ClapPresetReceiver receiver;
            receiver.inGetMetadata = true;
            // locationNull turns the stored empty string back into the null the provider declared.
            out.metadataResults.push_back(provider->get_metadata(
                provider, location.kind, location.locationNull ? nullptr : location.location.c_str(), receiver.get()));
            receiver.inGetMetadata = false;
            receiver.endPreset();
            for (ClapPresetRecord& preset : receiver.presets) preset.location = index;
            out.presets.insert(out.presets.end(), receiver.presets.begin(), receiver.presets.end());
            out.errors += receiver.errors;
            out.faults.insert(out.faults.end(), receiver.faults.begin(), receiver.faults.end());
        }
    }
    provider->destroy(provider);
    // Collected after destroy, so indexer calls made during destroy are noted too, as outside
    // init. Faults of the receivers come first in the list, the indexer's last.
    out.locations = indexer.locations;
    out.filetypes = indexer.filetypes;
    out.soundpacks = indexer.soundpacks;
    out.faults.insert(out.faults.end(), indexer.faults.begin(), indexer.faults.end());
    return out;
}

}  // namespace host
