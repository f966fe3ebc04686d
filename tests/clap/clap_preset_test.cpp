// The factory presets through the loaded .clap file, as CLAP hosts find and
// load them: the preset-discovery factory and its provider driven by a strict
// indexing host (what a validator checks of them), and the preset-load
// extension of both plug-ins, held to the .vstpreset files the VST 3 module
// of the same build writes (the saved state is their blob byte for byte, and
// plays as that blob loaded as a state), inactive and while processing, with
// the host calls that belong to a load, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "core/factory_presets.h"
#include "host/clap_host.h"
#include "host/clap_preset_discovery.h"
#include "host/clap_process.h"
#include "host/memory_stream.h"
#include "host/param_ids.h"
#include "host/preset_files.h"
#include "host/reference.h"

namespace {

using host::ClapBlock;
using host::ClapPlugin;
using host::ClapPresetCrawl;
using host::kAmountId;
using host::kClapMonoId;
using host::kClapStereoId;
using host::kRateId;
using presets::FactoryPreset;
using presets::factoryPresets;

// Taken from the table itself, so the loops below follow its length, and a preset added there
// stops the build at the static_assert until it has a key.
constexpr std::size_t kPresets = std::size(factoryPresets);

// The keys hosts keep in their projects: they must read the same in every
// version, whatever else changes.
constexpr const char* kStableKeys[] = {"Slow Swell",     "Classic Amp Tremolo", "Fast Chop",   "Subtle Movement",
                                       "Gentle Shimmer", "Deep Pulse",          "Tidal Drift", "Helicopter"};
// The keys stand in table order, because ListsEveryPresetOfTheTableForBothPlugins compares them
// index by index. Moving a row therefore fails that test just as renaming one does.
static_assert(std::size(kStableKeys) == kPresets, "one stable key per preset");

// Asks the shared library anew on each call, so a test gets the pointer valid at that moment.
// PresetDiscoveryFromSeveralThreads also calls it from its worker threads.
const clap::clap_preset_discovery_factory* presetFactory() { return host::sharedClap().presetFactory(); }

// The blob inside the preset's .vstpreset file.
std::vector<uint8_t> fileState(const FactoryPreset& row) {
    // Filled in by the reader and shown if the size is wrong. The size check is an EXPECT, because
    // ASSERT cannot be used in a function that returns a value. After a failure the caller still
    // gets the vector at whatever length it has, so check its size before reading slots from it.
    std::string error;
    const std::vector<uint8_t> state = host::factoryPresetState(LT_CLAP_PRESETS_DIR, row.name, error);
    EXPECT_EQ(state.size(), host::kBlobSize) << row.name << ": " << error;
    return state;
}

// The normalized value get_value must show for a saved float32 slot.
double shown(std::size_t row, float plain) {
    // Row 0 is Rate and row 1 is Amount, the order of the blob's slots. The float is widened
    // without loss, normalized in double and then clamped, so a stored value whose normalized form
    // lies slightly outside 0 to 1 is expected at the end of the range.
    return std::clamp(plainToNormalized(parameterInData[row], static_cast<double>(plain)), 0.0, 1.0);
}
uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

// The features every plug-in of the plug-in factory names: its category and
// kind, without its channel layout.
std::vector<std::string> sharedFeatures() {
    const clap::clap_plugin_factory* factory = host::sharedClap().factory();
    std::vector<std::string> shared;
    // Goes through the first descriptor's features and keeps those found in the others too, so the
    // result has the first one's order. {"audio-effect", "tremolo", "mono"} and {"audio-effect",
    // "tremolo", "stereo"} leave {"audio-effect", "tremolo"}.
    for (const char* const* f = factory->get_plugin_descriptor(factory, 0)->features; *f != nullptr; ++f) {
        // Starts as true and is lowered by each descriptor that lacks the feature; with a single
        // plug-in in the factory, its whole list would count as shared.
        bool everywhere = true;
        for (uint32_t i = 1; i < factory->get_plugin_count(factory); ++i) {
            bool found = false;
            // The std::string in the comparison below makes it compare characters. Two bare
            // pointers would compare addresses, and equal features may well be stored twice.
            for (const char* const* g = factory->get_plugin_descriptor(factory, i)->features; *g != nullptr; ++g)
                found = found || std::string(*g) == *f;
            everywhere = everywhere && found;
        }
        if (everywhere) shared.emplace_back(*f);
    }
    return shared;
}

// Builds the list in the form in which a preset names its plug-ins: pairs of ABI and id, where
// "clap" is the ABI name CLAP gives itself. The order is the plug-in factory's, and the listing
// test expects the same order.
std::vector<std::pair<std::string, std::string>> everyPluginId() {
    const clap::clap_plugin_factory* factory = host::sharedClap().factory();
    std::vector<std::pair<std::string, std::string>> ids;
    for (uint32_t i = 0; i < factory->get_plugin_count(factory); ++i)
        ids.emplace_back("clap", factory->get_plugin_descriptor(factory, i)->id);
    return ids;
}

// ---- Discovery ----------------------------------------------------------------

TEST(ClapPresetDiscovery, FactoryUnderItsIdAndTheDraftIdOfTheSameLayoutOnly) {
    const clap::clap_plugin_entry* entry = host::sharedClap().entry();
    // An ordinary variable here; final has a special meaning only in class and virtual function
    // declarations.
    const void* final = entry->get_factory(clap::kPresetDiscoveryFactoryId);
    ASSERT_NE(final, nullptr);
    // The same record under both ids, so a host that knows the factory by its draft id alone gets
    // the very same functions.
    EXPECT_EQ(entry->get_factory(clap::kPresetDiscoveryFactoryIdCompat), final);
    // Among these are drafts of other numbers. A host that asks for one expects the record laid
    // out as that draft had it, so handing out this one would let it call through the wrong
    // members.
    for (const char* other : {"clap.preset-discovery-factory/draft-1", "clap.preset-discovery-factory",
                              "clap.preset-discovery-factory/3", "CLAP.PRESET-DISCOVERY-FACTORY/2", ""})
        EXPECT_EQ(entry->get_factory(other), nullptr) << other;
    // Two ids must not end at one record: the plug-in factory and this one have different members.
    EXPECT_NE(entry->get_factory(clap::kPluginFactoryId), final);
}

TEST(ClapPresetDiscovery, OneProviderWhoseRecordMatchesItsDescriptor) {
    const clap::clap_preset_discovery_factory* factory = presetFactory();
    ASSERT_EQ(factory->count(factory), 1u);
    // With a count of 1, index 1 is the first one past the end. UINT32_MAX would become -1 in a
    // signed comparison and slip below the count.
    EXPECT_EQ(factory->get_descriptor(factory, 1), nullptr);
    EXPECT_EQ(factory->get_descriptor(factory, UINT32_MAX), nullptr);
    const clap::clap_preset_discovery_provider_descriptor* d = factory->get_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_EQ(d->clap_version.minor, 2u);
    EXPECT_EQ(d->clap_version.revision, 10u);
    EXPECT_STREQ(d->id, "example.velmorin.lanterfell_trem.presets");
    EXPECT_STREQ(d->name, "Lanterfell factory presets");
    EXPECT_STREQ(d->vendor, "Velmorin");
    EXPECT_EQ(factory->get_descriptor(factory, 0), d) << "the same record every time";

    host::ClapPresetIndexer indexer;
    // The id comes from the descriptor, as a host would take it. create may only make the
    // provider; declaring anything has to wait for init, and the empty lists below check that.
    const clap::clap_preset_discovery_provider* provider = factory->create(factory, indexer.get(), d->id);
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(indexer.locations.empty() && indexer.faults.empty()) << "create must not call the indexer";
    EXPECT_TRUE(host::sameDescriptor(provider->desc, d));
    // Marks the span in which the provider may call the indexer. The test sets it by hand because
    // it drives the provider directly and not through host::crawlPresets, and it clears it again
    // so that a late call can be told from a timely one.
    indexer.inInit = true;
    EXPECT_TRUE(provider->init(provider));
    indexer.inInit = false;
    // Compared a second time because init is the first moment at which the provider could have
    // changed its own record.
    EXPECT_TRUE(host::sameDescriptor(provider->desc, d)) << "after init too";
    EXPECT_EQ(provider->get_extension(provider, "clap.preset-discovery-provider/anything"), nullptr);
    EXPECT_EQ(provider->get_extension(provider, ""), nullptr);
    provider->destroy(provider);
    // front() is safe to write here: gtest evaluates the message only when the check fails, and
    // then the list has an entry.
    EXPECT_TRUE(indexer.faults.empty()) << indexer.faults.front();
}

TEST(ClapPresetDiscovery, CreateRefusesUnknownIdsAndUnusableIndexers) {
    const clap::clap_preset_discovery_factory* factory = presetFactory();
    host::ClapPresetIndexer indexer;
    // Ids that are cut short, extended, empty or null. The cast on the last gives the braced list
    // one element type, without which the loop would not compile.
    for (const char* id : {"example.velmorin.lanterfell_trem", "example.velmorin.lanterfell_trem.presets.x",
                           "example.velmorin.lanterfell_trem.preset", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(factory->create(factory, indexer.get(), id), nullptr) << (id != nullptr ? id : "(null)");
    // From here on the id is the right one, so the two refusals below come from the indexer: first
    // none at all, then one whose version is too old.
    const char* id = factory->get_descriptor(factory, 0)->id;
    EXPECT_EQ(factory->create(factory, nullptr, id), nullptr) << "no indexer";
    host::ClapPresetIndexer old;
    old.indexer.clap_version = {0, 9, 0};
    EXPECT_EQ(factory->create(factory, old.get(), id), nullptr) << "a pre-release indexer";
    // A refusal must be silent as well: neither indexer was given a location, and the first one
    // recorded no fault.
    EXPECT_TRUE(indexer.locations.empty() && old.locations.empty() && indexer.faults.empty());
}

TEST(ClapPresetDiscovery, InitDeclaresOneLocationInsideTheBinary) {
    // Takes provider 0 through create, init and the listing, and gives back what was declared and
    // listed. The flags are asserted first, since an empty record from a failed create would make
    // the checks below misleading.
    const ClapPresetCrawl crawl = host::crawlPresets(presetFactory(), 0);
    ASSERT_TRUE(crawl.created && crawl.initialised && crawl.descriptorMatches);
    ASSERT_EQ(crawl.locations.size(), 1u);
    const host::ClapPresetLocation& location = crawl.locations[0];
    EXPECT_EQ(location.flags, clap::kPresetIsFactoryContent);
    EXPECT_EQ(location.name, "Lanterfell factory presets");
    EXPECT_EQ(location.kind, clap::kPresetLocationPlugin);
    // A location of the plug-in kind has no path, because the presets are inside the binary. The
    // name above is for display only: NothingElsewhere passes that same text as a location and has
    // to be refused.
    EXPECT_TRUE(location.locationNull);
    EXPECT_EQ(crawl.filetypes, 0);
    EXPECT_EQ(crawl.soundpacks, 0);
    EXPECT_TRUE(crawl.faults.empty()) << crawl.faults.front();
}

// What the validator's crawl checks, and what a host's browser shows: every
// row of the table in its order, with its name, its stable key, both
// plug-ins, the factory flag, the vendor and the plug-ins' features.
TEST(ClapPresetDiscovery, ListsEveryPresetOfTheTableForBothPlugins) {
    const ClapPresetCrawl crawl = host::crawlPresets(presetFactory(), 0);
    // One location was declared, so there is one result, and it must be true. A second entry or a
    // false one fails the comparison.
    ASSERT_EQ(crawl.metadataResults, std::vector<bool>{true});
    EXPECT_EQ(crawl.errors, 0);
    EXPECT_TRUE(crawl.faults.empty()) << crawl.faults.front();
    ASSERT_EQ(crawl.presets.size(), kPresets);
    const auto ids = everyPluginId();
    ASSERT_EQ(ids.size(), 2u);
    const std::vector<std::string> features = sharedFeatures();
    // Pins the helper's result before it is used as the yardstick. If it came back empty, the
    // comparison in the loop would be satisfied by presets that name no feature at all.
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "tremolo"}));
    for (std::size_t i = 0; i < kPresets; ++i) {
        const host::ClapPresetRecord& p = crawl.presets[i];
        SCOPED_TRACE(factoryPresets[i].name);
        EXPECT_EQ(p.name, factoryPresets[i].name);
        EXPECT_FALSE(p.keyNull);
        // Held against the literal list and not against factoryPresets. Comparing with the table
        // would let a renamed preset through, and a project that stored the old key would no
        // longer find its preset.
        EXPECT_EQ(p.key, kStableKeys[i]);
        EXPECT_EQ(p.pluginIds, ids);
        // Each preset must name both plug-ins, in factory order, or a host would offer it for one
        // of them only.
        EXPECT_TRUE(p.flagsSet);
        // flagsSet is checked before this because flags that were never given are a different
        // thing from flags given as some value.
        EXPECT_EQ(p.flags, clap::kPresetIsFactoryContent);
        EXPECT_EQ(p.creators, std::vector<std::string>{"Velmorin"});
        EXPECT_EQ(p.features, features);
        EXPECT_EQ(p.otherSetters, 0) << "no sound pack, description, timestamps or extra information";
    }
}

// Presets live in the binary alone: a file, a path, an unknown kind and a
// missing receiver list nothing and say so.
TEST(ClapPresetDiscovery, NothingElsewhere) {
    const clap::clap_preset_discovery_factory* factory = presetFactory();
    host::ClapPresetIndexer indexer;
    const clap::clap_preset_discovery_provider* provider =
        factory->create(factory, indexer.get(), factory->get_descriptor(factory, 0)->id);
    ASSERT_NE(provider, nullptr);
    struct Case {
        uint32_t kind;
        const char* location;
    };
    // The file kind is refused whatever the path, even for the folder that does hold the
    // .vstpreset files. The plug-in kind wants a null location, so the empty string and the
    // display name are both wrong. 2 and UINT32_MAX are neither of the two kinds.
    const Case cases[] = {{clap::kPresetLocationFile, "/"},
                          {clap::kPresetLocationFile, LT_CLAP_PRESETS_DIR},
                          {clap::kPresetLocationFile, nullptr},
                          {clap::kPresetLocationPlugin, ""},
                          {clap::kPresetLocationPlugin, "Lanterfell factory presets"},
                          {2, nullptr},
                          {UINT32_MAX, nullptr}};
    for (const Case& c : cases) {
        host::ClapPresetReceiver receiver;
        receiver.inGetMetadata = true;
        EXPECT_FALSE(provider->get_metadata(provider, c.kind, c.location, receiver.get()))
            << c.kind << ", " << (c.location != nullptr ? c.location : "(null)");
        // The refusal has to come before the first begin_preset. Otherwise a host would list
        // presets for a place that has none and would offer them to the user.
        EXPECT_EQ(receiver.beginCalls, 0);
        EXPECT_TRUE(receiver.faults.empty());
    }
    // Kind and location are right this time, so the null receiver is the one reason for the
    // refusal.
    EXPECT_FALSE(provider->get_metadata(provider, clap::kPresetLocationPlugin, nullptr, nullptr));
    provider->destroy(provider);
}

// begin_preset answering false ends the listing at once; a receiver record
// without setters gets the presets begun and nothing else.
TEST(ClapPresetDiscovery, TheReceiverDecidesHowMuchItHears) {
    const clap::clap_preset_discovery_factory* factory = presetFactory();
    host::ClapPresetIndexer indexer;
    const clap::clap_preset_discovery_provider* provider =
        factory->create(factory, indexer.get(), factory->get_descriptor(factory, 0)->id);
    ASSERT_NE(provider, nullptr);
    // get_metadata does not depend on init: a host may have kept the declarations.
    for (int stopAfter : {0, 1, 3, static_cast<int>(kPresets) - 1}) {
        host::ClapPresetReceiver receiver;
        // The receiver accepts this many presets and answers false to the next. With 3, calls one
        // to three are accepted and the fourth is refused: beginCalls is 4 and presets holds 3.
        // With 0 the first is refused, and with kPresets - 1 = 7 the last.
        receiver.stopAfter = stopAfter;
        receiver.inGetMetadata = true;
        // Still true: a receiver that has heard enough is no error of the provider's.
        EXPECT_TRUE(provider->get_metadata(provider, clap::kPresetLocationPlugin, nullptr, receiver.get()));
        receiver.inGetMetadata = false;
        receiver.endPreset();
        // More calls than this would mean that the provider went on after being told to stop.
        EXPECT_EQ(receiver.beginCalls, stopAfter + 1);
        EXPECT_EQ(receiver.presets.size(), static_cast<std::size_t>(stopAfter));
        EXPECT_TRUE(receiver.faults.empty()) << receiver.faults.front();
    }
    host::ClapPresetReceiver bare;
    // Every callback but begin_preset is taken away, so the provider has to look at each pointer
    // before it calls; a single call through null would end the test program. All presets must
    // still be begun, since a missing setter is no refusal.
    bare.receiver.on_error = nullptr;
    bare.receiver.add_plugin_id = nullptr;
    bare.receiver.set_soundpack_id = nullptr;
    bare.receiver.set_flags = nullptr;
    bare.receiver.add_creator = nullptr;
    bare.receiver.set_description = nullptr;
    bare.receiver.set_timestamps = nullptr;
    bare.receiver.add_feature = nullptr;
    bare.receiver.add_extra_info = nullptr;
    bare.inGetMetadata = true;
    EXPECT_TRUE(provider->get_metadata(provider, clap::kPresetLocationPlugin, nullptr, bare.get()));
    EXPECT_EQ(bare.presets.size(), kPresets);
    host::ClapPresetReceiver none;
    // The one callback that a listing cannot do without. The setters above could be missing and
    // the result was still true; here it has to be false.
    none.receiver.begin_preset = nullptr;
    EXPECT_FALSE(provider->get_metadata(provider, clap::kPresetLocationPlugin, nullptr, none.get()));
    provider->destroy(provider);
}

TEST(ClapPresetDiscovery, AnIndexerThatRefusesTheLocationFailsInit) {
    const clap::clap_preset_discovery_factory* factory = presetFactory();
    host::ClapPresetIndexer refusing;
    // Two ways in which a location is not taken: the callback answers false, or there is no
    // callback. The provider must treat them alike and not call through the null.
    refusing.acceptLocations = false;
    host::ClapPresetIndexer lacking;
    lacking.indexer.declare_location = nullptr;
    for (host::ClapPresetIndexer* indexer : {&refusing, &lacking}) {
        const clap::clap_preset_discovery_provider* provider =
            factory->create(factory, indexer->get(), factory->get_descriptor(factory, 0)->id);
        // create succeeds for both indexers; the missing or refusing callback is a matter for
        // init, where it is first needed.
        ASSERT_NE(provider, nullptr);
        indexer->inInit = true;
        EXPECT_FALSE(provider->init(provider));
        indexer->inInit = false;
        // A failed init does not free the provider. It stays the host's to destroy, here as after
        // a successful one.
        provider->destroy(provider);
        EXPECT_TRUE(indexer->faults.empty());
    }
}

// Providers are independent: several alive at once, destroyed in any order
// (the sanitizer builds see any leak or double free).
TEST(ClapPresetDiscovery, ProvidersLiveSideBySide) {
    const clap::clap_preset_discovery_factory* factory = presetFactory();
    const char* id = factory->get_descriptor(factory, 0)->id;
    host::ClapPresetIndexer indexers[3];
    const clap::clap_preset_discovery_provider* providers[3];
    for (int i = 0; i < 3; ++i) {
        providers[i] = factory->create(factory, indexers[i].get(), id);
        ASSERT_NE(providers[i], nullptr);
    }
    EXPECT_NE(providers[0], providers[1]);
    // Init runs in the order 1, 0, 2 and the destroy calls in 2, 0, 1, both unlike the order of
    // creation, so providers that leaned on one another or on being last would be found out.
    for (int i : {1, 0, 2}) {
        indexers[i].inInit = true;
        EXPECT_TRUE(providers[i]->init(providers[i]));
        indexers[i].inInit = false;
        // An indexer kept in a shared variable would be indexers[2] by now, and the first init,
        // that of provider 1, would leave indexers[1] empty.
        EXPECT_EQ(indexers[i].locations.size(), 1u) << "each provider declares to its own indexer";
    }
    for (int i : {2, 0, 1}) providers[i]->destroy(providers[i]);
}

// ---- Preset load --------------------------------------------------------------

TEST(ClapPresetLoad, ExtensionUnderItsIdAndTheDraftIdOfTheSameLayoutOnly) {
    for (const char* id : {kClapMonoId, kClapStereoId}) {
        ClapPlugin p(id);
        ASSERT_TRUE(p.init());
        ASSERT_NE(p.presetLoad, nullptr) << id;
        EXPECT_NE(p.presetLoad->from_location, nullptr);
        // The same pointer under the draft id, so both names lead to one implementation and cannot
        // drift apart.
        EXPECT_EQ(p.plugin->get_extension(p.plugin, clap::kExtPresetLoadCompat), p.presetLoad);
        for (const char* other : {"clap.preset-load.draft/1", "clap.preset-load.draft/0", "clap.preset-load",
                                  "clap.preset-load/3"})
            EXPECT_EQ(p.plugin->get_extension(p.plugin, other), nullptr) << other;
    }
}

// As the validator's load test runs it, while deactivated, for every preset
// the crawl lists and every plug-in it names: the state is the blob of the
// preset's .vstpreset file, get_value shows it at once, and the host heard
// one value rescan and one loaded with the arguments it passed, on its main
// thread, and no error.
TEST(ClapPresetLoad, EveryPresetGivesTheBlobOfItsVst3File) {
    // One crawl serves the whole test. Its location, keys and plug-in ids are passed on to the
    // load as a host would pass them, instead of constants, so this fails if discovery lists
    // something that the load does not take.
    const ClapPresetCrawl crawl = host::crawlPresets(presetFactory(), 0);
    ASSERT_EQ(crawl.presets.size(), kPresets);
    ASSERT_EQ(crawl.locations.size(), 1u);
    const host::ClapPresetLocation& location = crawl.locations[0];
    for (std::size_t i = 0; i < kPresets; ++i) {
        const host::ClapPresetRecord& listed = crawl.presets[i];
        const std::vector<uint8_t> blob = fileState(factoryPresets[i]);
        ASSERT_EQ(blob.size(), host::kBlobSize);
        for (const auto& [abi, id] : listed.pluginIds) {
            SCOPED_TRACE(listed.name + " in " + id);
            // A fresh instance for each pair, so that no earlier load can account for the state,
            // the rescan or the loaded call checked below.
            ClapPlugin p(id.c_str());
            ASSERT_NE(p.plugin, nullptr) << "the listed plug-in is in the plug-in factory";
            ASSERT_TRUE(p.init());
            const std::string key = listed.key;
            ASSERT_TRUE(p.presetLoad->from_location(p.plugin, location.kind,
                                                    location.locationNull ? nullptr : location.location.c_str(),
                                                    key.c_str()));
            // Read without any block processed in between: the plug-in is inactive, so the load
            // has to reach the saved state by itself.
            EXPECT_EQ(p.saveState(), blob);
            // The blob holds plain float32 values and get_value gives normalized doubles. shown()
            // does the conversion, and the result must agree to the last bit.
            EXPECT_EQ(bits(p.value(kRateId)), bits(shown(0, host::blobSlot(blob, 0))));
            EXPECT_EQ(bits(p.value(kAmountId)), bits(shown(1, host::blobSlot(blob, 1))));
            const host::ClapHost& h = p.hostDouble;
            // Comparing with a list of one entry catches a missing rescan, a second one and one
            // with further flags alike.
            EXPECT_EQ(h.rescans, std::vector<uint32_t>{clap::kParamRescanValues});
            ASSERT_EQ(h.presetsLoaded.size(), 1u);
            const host::ClapPresetCall& loaded = h.presetsLoaded[0];
            EXPECT_EQ(loaded.kind, clap::kPresetLocationPlugin);
            EXPECT_TRUE(loaded.locationNull);
            EXPECT_FALSE(loaded.keyNull);
            // The host gets back the key it passed. That is how it can tell which preset in its
            // browser is now the current one.
            EXPECT_EQ(loaded.key, key);
            // The test's own thread plays the host's main thread. A load that reported from a
            // thread of its own would break the rule that these host calls belong to the main
            // thread.
            EXPECT_EQ(loaded.thread, std::this_thread::get_id());
            EXPECT_EQ(h.rescanThreads, std::vector<std::thread::id>{std::this_thread::get_id()});
            EXPECT_TRUE(h.presetErrors.empty());
            // The counters only count up, so a sum of 0 means that each is 0: a load asks for no
            // restart, callback, processing or flush.
            EXPECT_EQ(h.restarts + h.callbacks + h.processRequests + h.flushRequests, 0);
        }
    }
}

// The values are the table's, as float32: the files hold nothing else.
TEST(ClapPresetLoad, TheFilesHoldTheTableValuesAsFloat32) {
    for (const FactoryPreset& row : factoryPresets) {
        const std::vector<uint8_t> blob = fileState(row);
        ASSERT_EQ(blob.size(), host::kBlobSize);
        // The table's doubles are rounded to float32 first, since that is what the blob stores;
        // without this a value such as 0.1 would be expected at a precision the file cannot hold.
        // The blob is compared whole, not just its two values.
        EXPECT_EQ(blob, host::stateBlob(static_cast<float>(row.rateHz), static_cast<float>(row.amountPercent)))
            << row.name;
    }
}

// A preset loaded while inactive plays as its file's blob loaded as a state:
// the validator's block (44100 Hz, 512 frames of silence: every sample
// written, finite, not subnormal, the input untouched, no events), then
// blocks of noise bit for bit alike.
TEST(ClapPresetLoad, APresetPlaysAsItsBlobLoadedAsAState) {
    for (const char* id : {kClapMonoId, kClapStereoId}) {
        const uint32_t channels = std::string(id) == kClapMonoId ? 1 : 2;
        for (const FactoryPreset& row : factoryPresets) {
            SCOPED_TRACE(std::string(row.name) + " in " + id);
            // One instance takes the preset by key, the other the bytes of its file through the
            // state extension. From here both get the same calls and the same input, so any
            // difference in the output comes from the way they were loaded.
            ClapPlugin preset(id), state(id);
            ASSERT_TRUE(preset.init() && state.init());
            ASSERT_TRUE(preset.loadPreset(row.name));
            ASSERT_TRUE(state.loadState(fileState(row)));
            for (ClapPlugin* p : {&preset, &state}) {
                ASSERT_TRUE(p->activate(44100, 1, 512));
                ASSERT_TRUE(p->startProcessing());
            }
            ClapBlock silent(channels, 512);
            // NaN marks the output, so a sample that process does not write fails the isfinite
            // check below.
            for (uint32_t c = 0; c < channels; ++c) std::fill(silent.output[c].begin(), silent.output[c].end(), NAN);
            // All ones claims that each channel is constant. A mask left as it is would then be a
            // false claim unless the output really is silent, and honest below accepts just that
            // case or a mask of 0.
            silent.outputPort.constant_mask = ~uint64_t{0};
            // Only an error fails here, because a plug-in may answer silence with another status
            // than continue, such as sleep. The noise blocks further down do have to give
            // continue.
            ASSERT_NE(preset.plugin->process(preset.plugin, silent.get()), clap::kProcessError);
            for (uint32_t c = 0; c < channels; ++c) {
                for (float y : silent.out(c)) EXPECT_TRUE(std::isfinite(y) && std::fpclassify(y) != FP_SUBNORMAL);
                EXPECT_TRUE(std::all_of(silent.input[c].begin(), silent.input[c].end(), [](float x) { return x == 0.0f; }));
            }
            const bool honest = silent.outputPort.constant_mask == 0 ||
                                std::all_of(silent.out(0).begin(), silent.out(0).end(), [](float y) { return y == 0.0f; });
            EXPECT_TRUE(honest) << "constant_mask";
            EXPECT_TRUE(silent.outEvents.pushed.empty());
            // The other instance gets its own silent block, so both have run 512 frames before the
            // noise starts. Without it the two would be at different points of the tremolo and the
            // comparison would fail for that reason alone.
            ClapBlock again(channels, 512);
            ASSERT_NE(state.plugin->process(state.plugin, again.get()), clap::kProcessError);
            for (int n = 0; n < 8; ++n) {
                ClapBlock a(channels, 512), b(channels, 512);
                for (uint32_t c = 0; c < channels; ++c) {
                    // The second argument differs for each block and channel: 1 and 2 in block 0,
                    // 301 and 302 in block 3. The two plug-ins get the same samples, but the
                    // channels differ from each other, so the right channel must be worked on from
                    // its own input.
                    const std::vector<float> x = host::noise(512, 100 * n + c + 1);
                    std::copy(x.begin(), x.end(), a.inputs[c]);
                    std::copy(x.begin(), x.end(), b.inputs[c]);
                }
                ASSERT_EQ(preset.plugin->process(preset.plugin, a.get()), clap::kProcessContinue);
                ASSERT_EQ(state.plugin->process(state.plugin, b.get()), clap::kProcessContinue);
                for (uint32_t c = 0; c < channels; ++c)
                    EXPECT_EQ(host::bitsOf(a.out(c)), host::bitsOf(b.out(c))) << "block " << n << ", channel " << c;
            }
            preset.stopProcessing();
            state.stopProcessing();
        }
    }
}

// A load while processing reaches the engine at the next block's start, as a
// state load does, and Amount glides there from where it was: the engine's
// own reference, given the file's values at that block, for the mono plug-in;
// the stereo plug-in as the same blob loaded as a state.
TEST(ClapPresetLoad, ALoadWhileProcessingGlidesFromTheNextBlock) {
    const std::vector<float> x = host::noise(256, 9);
    for (const FactoryPreset& row : factoryPresets) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> blob = fileState(row);
        ASSERT_EQ(blob.size(), host::kBlobSize);
        // Unlike the defaults of 1.0 and 0.0, so Amount stands at 40 percent when the preset
        // arrives and has somewhere to glide from.
        const std::vector<uint8_t> before = host::stateBlob(2.0f, 40.0f);
        ClapPlugin mono;
        ASSERT_TRUE(mono.init() && mono.loadState(before));
        ASSERT_TRUE(mono.activate(48000) && mono.startProcessing());
        // The engine itself, driven without the plug-in around it. It is activated at the same
        // rate and given the same starting values before its first block, as the mono plug-in got
        // them before its activation.
        tremoloEngine reference = host::activatedEngine(48000);
        pluginSetParameter(reference, 0, 2.0f);
        pluginSetParameter(reference, 1, 40.0f);
        ClapPlugin preset(kClapStereoId), state(kClapStereoId);
        for (ClapPlugin* p : {&preset, &state})
            ASSERT_TRUE(p->init() && p->loadState(before) && p->activate(48000) && p->startProcessing());
        for (int n = 0; n < 8; ++n) {
            // Blocks 0 to 2 run on the old values, 768 frames, so the engines are in motion when
            // the load comes. It falls between blocks 2 and 3, and blocks 3 to 7 cover the glide
            // and what follows it.
            if (n == 3) {
                ASSERT_TRUE(mono.loadPreset(row.name));
                // No block has run since the load, so the engine cannot have taken the values over
                // yet. The save must therefore give what was loaded last and not what the engine
                // is playing.
                EXPECT_EQ(mono.saveState(), blob) << "a save sees the load at once";
                EXPECT_EQ(bits(mono.value(kAmountId)), bits(shown(1, host::blobSlot(blob, 1))));
                // The reference gets the file's float32 slots, not the table's doubles, and gets
                // them before block 3 is rendered. Setting them one block earlier or later would
                // move the glide and break the comparison bit for bit.
                pluginSetParameter(reference, 0, host::blobSlot(blob, 0));
                pluginSetParameter(reference, 1, host::blobSlot(blob, 1));
                ASSERT_TRUE(preset.loadPreset(row.name));
                ASSERT_TRUE(state.loadState(blob));
            }
            ClapBlock m(1, 256);
            std::copy(x.begin(), x.end(), m.inputs[0]);
            ASSERT_EQ(mono.plugin->process(mono.plugin, m.get()), clap::kProcessContinue);
            std::vector<float> expected(256);
            // The reference has to render every block, also those before the load, because its
            // position in the tremolo carries over from one to the next.
            host::render(reference, x.data(), expected.data(), 256);
            EXPECT_EQ(host::bitsOf(m.out(0)), host::bitsOf(expected)) << "mono, block " << n;
            ClapBlock a(2, 256), b(2, 256);
            for (uint32_t c = 0; c < 2; ++c) {
                std::copy(x.begin(), x.end(), a.inputs[c]);
                std::copy(x.begin(), x.end(), b.inputs[c]);
            }
            ASSERT_EQ(preset.plugin->process(preset.plugin, a.get()), clap::kProcessContinue);
            ASSERT_EQ(state.plugin->process(state.plugin, b.get()), clap::kProcessContinue);
            for (uint32_t c = 0; c < 2; ++c) {
                EXPECT_EQ(host::bitsOf(a.out(c)), host::bitsOf(b.out(c))) << "stereo, block " << n;
                // Both channels have the same input, so each has to equal the mono reference. That
                // ties the stereo plug-in to the engine too; comparing the two stereo instances
                // alone would miss an error common to both.
                EXPECT_EQ(host::bitsOf(a.out(c)), host::bitsOf(expected)) << "each channel is the mono output";
            }
        }
        EXPECT_EQ(mono.hostDouble.presetsLoaded.size(), 1u);
        EXPECT_EQ(mono.hostDouble.rescans.size(), 2u) << "the state load before, the preset load";
        mono.stopProcessing();
        preset.stopProcessing();
        state.stopProcessing();
    }
}

// What the plug-in cannot load keeps the state, returns false and tells a
// host that offers preset-load why, with the arguments it passed, once;
// nothing is rescanned or announced as loaded. The same inactive and while
// processing.
TEST(ClapPresetLoad, RefusedLoadsKeepTheStateAndTellTheHost) {
    struct Case {
        uint32_t kind;
        const char* location;
        const char* key;
    };
    // Keys match whole and with their case, so "slow swell", "Slow Swell " and "Slow" are unknown,
    // and "0" shows that a row number is no key. The right key does not help when the kind or the
    // location is wrong, and the path of a .vstpreset file is refused like any other.
    const Case cases[] = {{clap::kPresetLocationPlugin, nullptr, "No Such Preset"},
                          {clap::kPresetLocationPlugin, nullptr, nullptr},
                          {clap::kPresetLocationPlugin, nullptr, ""},
                          {clap::kPresetLocationPlugin, nullptr, "slow swell"},
                          {clap::kPresetLocationPlugin, nullptr, "Slow Swell "},
                          {clap::kPresetLocationPlugin, nullptr, "Slow"},
                          {clap::kPresetLocationPlugin, nullptr, "0"},
                          {clap::kPresetLocationFile, nullptr, "Slow Swell"},
                          {clap::kPresetLocationFile, LT_CLAP_PRESETS_DIR "/Slow Swell.vstpreset", nullptr},
                          {clap::kPresetLocationPlugin, "", "Slow Swell"},
                          {clap::kPresetLocationPlugin, "Lanterfell factory presets", "Slow Swell"},
                          {2, nullptr, "Slow Swell"},
                          {UINT32_MAX, nullptr, "Fast Chop"}};
    for (bool processing : {false, true}) {
        for (const char* id : {kClapMonoId, kClapStereoId}) {
            ClapPlugin p(id);
            ASSERT_TRUE(p.init());
            // Neither value is a default, so a refusal that reset the parameters would show in the
            // comparisons below.
            const std::vector<uint8_t> before = host::stateBlob(3.0f, 60.0f);
            ASSERT_TRUE(p.loadState(before));
            if (processing) ASSERT_TRUE(p.activate(48000) && p.startProcessing());
            const double rate = p.value(kRateId), amount = p.value(kAmountId);
            // The state load above caused a rescan of its own. It is dropped here, so that the
            // check after the loop sees rescans from the refused loads alone.
            p.hostDouble.rescans.clear();
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << id << (processing ? ", processing" : "") << ": kind " << c.kind << ", "
                                                << (c.location != nullptr ? c.location : "(null)") << ", "
                                                << (c.key != nullptr ? c.key : "(null)"));
                // Cleared for each case, so the size of 1 below means one error per refused load.
                // The rescans and loaded calls are left to add up and must still be empty after
                // the last case.
                p.hostDouble.presetErrors.clear();
                EXPECT_FALSE(p.presetLoad->from_location(p.plugin, c.kind, c.location, c.key));
                EXPECT_EQ(p.saveState(), before);
                EXPECT_EQ(bits(p.value(kRateId)), bits(rate));
                EXPECT_EQ(bits(p.value(kAmountId)), bits(amount));
                ASSERT_EQ(p.hostDouble.presetErrors.size(), 1u);
                const host::ClapPresetCall& error = p.hostDouble.presetErrors[0];
                EXPECT_EQ(error.kind, c.kind);
                // Null and the empty string are separate cases in the table, so the host double
                // keeps a flag beside each text. A plug-in that turned a null into "" on the way
                // would fail here.
                EXPECT_EQ(error.locationNull, c.location == nullptr);
                EXPECT_EQ(error.location, c.location != nullptr ? c.location : "");
                EXPECT_EQ(error.keyNull, c.key == nullptr);
                EXPECT_EQ(error.key, c.key != nullptr ? c.key : "");
                // The operating system had no part in the refusal, so there is no error number of
                // its to pass on, not even for the file kind.
                EXPECT_EQ(error.osError, 0);
                EXPECT_FALSE(error.message.empty());
                EXPECT_EQ(error.thread, std::this_thread::get_id());
                if (processing) {
                    // Plays a block after each refusal, to show that processing goes on. The
                    // std::string makes the comparison go by characters; two bare pointers would
                    // be compared as addresses.
                    ClapBlock block(p.plugin->desc->id == std::string(kClapMonoId) ? 1 : 2, 64);
                    EXPECT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
                }
            }
            EXPECT_TRUE(p.hostDouble.rescans.empty());
            EXPECT_TRUE(p.hostDouble.presetsLoaded.empty());
            if (processing) p.stopProcessing();
        }
    }
}

// The host calls belong to what the host offers: without params no rescan,
// without preset-load no loaded and no on_error, under the draft id as under
// the final one; a load still succeeds or fails on its own.
TEST(ClapPresetLoad, OnlyTheHostExtensionsOfferedAreCalled) {
    struct Case {
        bool params;
        bool presetLoad;
        const char* presetLoadId;
    };
    // The last row offers the extension under a draft id of another number, which the plug-in must
    // not take for the one it knows. To the plug-in, that host offers no preset-load.
    const Case cases[] = {{true, true, clap::kExtPresetLoad},        {true, true, clap::kExtPresetLoadCompat},
                          {false, true, clap::kExtPresetLoad},       {true, false, clap::kExtPresetLoad},
                          {false, false, clap::kExtPresetLoad},      {true, true, "clap.preset-load.draft/1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "params " << c.params << ", preset-load " << c.presetLoad << " as "
                                        << c.presetLoadId);
        ClapPlugin p(kClapStereoId);
        // Has to be set before init, because init is where the plug-in looks up the host's
        // extensions.
        p.hostDouble.offerParams = c.params;
        p.hostDouble.offerPresetLoad = c.presetLoad;
        p.hostDouble.presetLoadId = c.presetLoadId;
        ASSERT_TRUE(p.init());
        // True for the first three rows: the extension is offered, under the final or the matching
        // draft id. The third also shows that the loaded call does not hang on the params
        // extension.
        const bool told = c.presetLoad && c.presetLoadId != std::string("clap.preset-load.draft/1");
        ASSERT_TRUE(p.loadPreset("Deep Pulse"));
        // Index 5 is "Deep Pulse", counted from 0 in the table's order.
        EXPECT_EQ(p.saveState(), fileState(factoryPresets[5]));
        EXPECT_EQ(p.hostDouble.rescans.size(), c.params ? 1u : 0u);
        EXPECT_EQ(p.hostDouble.presetsLoaded.size(), told ? 1u : 0u);
        // One character too many makes the key unknown. The error count rises to 1 where the host
        // can be told, while rescans and state stay as the good load left them.
        EXPECT_FALSE(p.loadPreset("Deep Pulse!"));
        EXPECT_EQ(p.hostDouble.presetErrors.size(), told ? 1u : 0u);
        EXPECT_EQ(p.hostDouble.rescans.size(), c.params ? 1u : 0u);
        EXPECT_EQ(p.saveState(), fileState(factoryPresets[5]));
    }
}

// Loading the preset the plug-in already holds is a load like any other.
TEST(ClapPresetLoad, TheSamePresetAgainIsALoadLikeAnyOther) {
    ClapPlugin p;
    ASSERT_TRUE(p.init());
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(p.loadPreset("Helicopter"));
    // Index 7 is the last row, "Helicopter".
    EXPECT_EQ(p.saveState(), fileState(factoryPresets[7]));
    // Three loads give three answers although the values change at most once. A host waits for the
    // loaded call of the load it asked for, so a shortcut for unchanged values would leave it
    // without one.
    EXPECT_EQ(p.hostDouble.presetsLoaded.size(), 3u);
    EXPECT_EQ(p.hostDouble.rescans.size(), 3u);
    // And a state load of the same blob changes nothing, so asks for no rescan.
    ASSERT_TRUE(p.loadState(fileState(factoryPresets[7])));
    // Still 3, in contrast to the loads above: a preset load asks for a rescan each time, a state
    // load only if a value changes.
    EXPECT_EQ(p.hostDouble.rescans.size(), 3u);
}

TEST(ClapPresetLoad, NothingLoadsBeforeInit) {
    ClapPlugin p;
    // The record is there before init, so a host can reach from_location that early; it is the
    // call itself that must refuse.
    ASSERT_NE(p.presetLoad, nullptr);
    EXPECT_FALSE(p.loadPreset("Fast Chop"));
    // The refusal goes unreported here. Telling the host would need its preset-load extension, and
    // looking that up is not allowed before init.
    EXPECT_EQ(p.hostDouble.extensionQueries, 0);
    ASSERT_TRUE(p.init());
    // The refused load must not have been kept for later either: after init the state holds a Rate
    // of 1.0 and an Amount of 0.0.
    EXPECT_EQ(p.saveState(), host::stateBlob(1.0f, 0.0f)) << "the defaults";
}

}  // namespace

namespace {

// Preset loads on the main thread while the audio thread processes without
// pause: every load succeeds, a save right after gives that preset's blob and
// get_value shows it, whatever the audio thread was doing.
TEST(ClapConcurrency, PresetLoadsWhileProcessing) {
    // Read before the threads start, so the loop below spends its time on loads and not on files.
    std::vector<std::vector<uint8_t>> blobs;
    for (const FactoryPreset& row : factoryPresets) blobs.push_back(fileState(row));
    ClapPlugin p(kClapStereoId);
    ASSERT_TRUE(p.start(48000, 128));
    std::atomic<bool> stop{false};
    // The audio thread counts its failures instead of asserting, since ASSERT would merely leave
    // the lambda. The sum is read after the join.
    std::atomic<int> refused{0};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        ClapBlock block(2, 128);
        const std::vector<float> x = host::noise(128, 5);
        for (uint32_t c = 0; c < 2; ++c) std::copy(x.begin(), x.end(), block.inputs[c]);
        while (!stop.load()) {
            // Counts two things in one number: blocks not answered with continue and, below,
            // samples that are not finite.
            if (p.plugin->process(p.plugin, block.get()) != clap::kProcessContinue) ++refused;
            for (uint32_t c = 0; c < 2; ++c) {
                for (float y : block.out(c)) {
                    if (!std::isfinite(y)) ++refused;
                }
            }
            ++blocks;
        }
    });
    // A plain int will do, since this thread alone touches it; stop, refused and blocks are shared
    // with the audio thread and so are atomic. The wait below makes sure that a block has run
    // before the first load.
    int failures = 0;
    while (blocks.load() == 0) std::this_thread::yield();
    // At least 2000 loads, and as many as it takes to span 500 blocks.
    int loads = 0;
    // Both limits have to be reached. If 2000 loads pass within 100 blocks, the loop goes on until
    // 500 have run, so the overlap does not depend on the machine's speed. loads is declared
    // outside because its final value is the number of loaded calls expected at the end.
    for (; loads < 2000 || blocks.load() < 500; ++loads) {
        // Goes round the table, so a load never follows one of the same row, and a save that still
        // gave the previous preset is compared with another row's blob.
        const std::size_t row = static_cast<std::size_t>(loads) % kPresets;
        if (!p.loadPreset(factoryPresets[row].name)) ++failures;
        // Read while the audio thread may be taking the same values over. The blob has to be this
        // preset's as a whole, never Rate from one and Amount from another.
        if (p.saveState() != blobs[row]) ++failures;
        if (bits(p.value(kRateId)) != bits(shown(0, host::blobSlot(blobs[row], 0)))) ++failures;
    }
    stop = true;
    audio.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(refused.load(), 0);
    // One loaded call for each load: a call lost or doubled under load would shift the number.
    EXPECT_EQ(p.hostDouble.presetsLoaded.size(), static_cast<std::size_t>(loads));
    for (const host::ClapPresetCall& call : p.hostDouble.presetsLoaded) EXPECT_EQ(call.thread, std::this_thread::get_id());
    p.stopProcessing();
}

// The discovery factory is thread-safe: several hosts' indexers crawl at once,
// each provider on its own thread, while an instance processes and loads.
TEST(ClapConcurrency, PresetDiscoveryFromSeveralThreads) {
    // Made before any thread starts, so it shows what a crawl gives without competition. The
    // workers only read it.
    const ClapPresetCrawl reference = host::crawlPresets(presetFactory(), 0);
    ASSERT_EQ(reference.presets.size(), kPresets);
    ClapPlugin p;
    // This instance runs beside the crawls: the audio thread processes it and this thread loads
    // presets into it, while the workers do not touch it.
    ASSERT_TRUE(p.start(48000, 64));
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        ClapBlock block(1, 64);
        while (!stop.load()) p.plugin->process(p.plugin, block.get());
    });
    std::atomic<int> failures{0};
    std::vector<std::thread> indexers;
    for (int t = 0; t < 4; ++t) {
        // Each worker makes 200 crawls, with a provider created and destroyed on that thread each
        // time. That is 800 provider lifetimes, many of them overlapping.
        indexers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const auto* factory = static_cast<const clap::clap_preset_discovery_factory*>(
                    host::sharedClap().entry()->get_factory(clap::kPresetDiscoveryFactoryId));
                // The address must not change while the module stays initialised, whichever thread
                // asks.
                if (factory != presetFactory() || factory->count(factory) != 1) ++failures;
                const ClapPresetCrawl crawl = host::crawlPresets(factory, 0);
                if (!crawl.faults.empty() || crawl.presets.size() != kPresets) ++failures;
                // Bounded by both sizes: a listing that is too short has been counted as a failure
                // already and must not be read past its end.
                for (std::size_t k = 0; k < crawl.presets.size() && k < kPresets; ++k) {
                    if (crawl.presets[k].key != reference.presets[k].key ||
                        crawl.presets[k].pluginIds != reference.presets[k].pluginIds)
                        ++failures;
                }
            }
        });
    }
    // 400 loads are 50 rounds of the eight presets, with the keys as the crawl gave them. They run
    // on the main thread, the one from which a host may load.
    for (int i = 0; i < 400; ++i) {
        if (!p.loadPreset(reference.presets[static_cast<std::size_t>(i) % kPresets].key.c_str())) ++failures;
    }
    // The crawls end first and the audio thread last, so there is processing beside them to the
    // end.
    for (std::thread& t : indexers) t.join();
    stop = true;
    audio.join();
    EXPECT_EQ(failures.load(), 0);
    // Called after the join, so it cannot overlap with a process call on the same instance.
    p.stopProcessing();
}

}  // namespace
