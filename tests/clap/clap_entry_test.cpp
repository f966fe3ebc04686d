// The CLAP file as a host or a checker first meets it: loaded with immediate
// binding, clap_entry and its counted init and deinit, the factories, and both
// descriptors exactly as published.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/clap_host.h"
#include "host/clap_process.h"

namespace {

using host::ClapLibrary;
using host::ClapPlugin;
using host::kClapMonoId;
using host::kClapStereoId;

// Walks the descriptor's null-terminated pointer array and copies each string, so that callers can
// compare lists by content with ==. A features pointer and the closing null are preconditions: the
// loop has no other bound. An array holding just the null gives an empty list.
std::vector<std::string> features(const clap::clap_plugin_descriptor* d) {
    std::vector<std::string> list;
    for (const char* const* f = d->features; *f != nullptr; ++f) list.emplace_back(*f);
    return list;
}

TEST(ClapEntry, LoadsWithImmediateBindingAndPublishesVersion1) {
    ClapLibrary library(LT_CLAP_FILE);
    const clap::clap_plugin_entry* entry = library.entry();
    // ASSERT rather than EXPECT, since the lines below read through entry and a null would take
    // the whole test program down with it.
    ASSERT_NE(entry, nullptr) << "no clap_entry in " << LT_CLAP_FILE;
    EXPECT_EQ(entry->clap_version.major, 1u);
    EXPECT_EQ(entry->clap_version.minor, 2u);
    EXPECT_EQ(entry->clap_version.revision, 10u);
    EXPECT_NE(entry->init, nullptr);
    EXPECT_NE(entry->deinit, nullptr);
    EXPECT_NE(entry->get_factory, nullptr);
}

// Every init that returned true gets one deinit; the module ends with the
// last, and init works again after it.
TEST(ClapEntry, InitAndDeinitAreCounted) {
    // The test opens the file itself instead of using host::sharedClap(), because it has to see
    // the module before the first init and bring the count back to zero, while the other tests
    // here expect the shared one to keep giving factories.
    ClapLibrary library(LT_CLAP_FILE);
    ASSERT_NE(library.entry(), nullptr);
    EXPECT_EQ(library.factory(), nullptr) << "no factory before init";
    EXPECT_EQ(library.presetFactory(), nullptr);
    // Three rounds from zero to zero, so that whatever the last deinit ends has to come back with
    // the next init. The count in one round: init 1, init 2, deinit 1 with the factories still
    // served, deinit 0 with them gone.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(library.init());
        ASSERT_TRUE(library.init()) << "a second init while initialised";
        ASSERT_NE(library.factory(), nullptr);
        library.deinit();
        // Both pointers are fetched while one init is open and kept past the last deinit on
        // purpose. The checks after it call through them, so the records must stay readable and
        // answer with 0 and null, not merely stop being handed out.
        const clap::clap_plugin_factory* factory = library.factory();
        const clap::clap_preset_discovery_factory* presets = library.presetFactory();
        ASSERT_NE(factory, nullptr) << "one init is still open";
        ASSERT_NE(presets, nullptr);
        EXPECT_EQ(factory->get_plugin_count(factory), 2u);
        EXPECT_EQ(presets->count(presets), 1u);
        // Has to be fetched while the descriptor is still given out. With the provider's real id,
        // the null from create further down cannot be put down to an unknown one.
        const char* providerId = presets->get_descriptor(presets, 0)->id;
        library.deinit();
        EXPECT_EQ(library.factory(), nullptr) << "after the last deinit";
        EXPECT_EQ(library.presetFactory(), nullptr);
        EXPECT_EQ(factory->get_plugin_count(factory), 0u);
        EXPECT_EQ(factory->get_plugin_descriptor(factory, 0), nullptr);
        EXPECT_EQ(presets->count(presets), 0u);
        EXPECT_EQ(presets->get_descriptor(presets, 0), nullptr);
        // Value initialisation leaves the callbacks null and the version is filled in, so that the
        // version is no reason for the refusal either.
        clap::clap_preset_discovery_indexer indexer{};
        indexer.clap_version = clap::kVersion;
        EXPECT_EQ(presets->create(presets, &indexer, providerId), nullptr) << "no provider after the last deinit";
        ClapPlugin none(factory, kClapMonoId);
        EXPECT_EQ(none.plugin, nullptr) << "no instance after the last deinit";
    }
    // The count stands at zero here. If this call took it to -1, the init below would bring it to
    // 0 instead of 1 and the factory would stay away, which the line after it checks.
    library.deinit();  // one too many: ignored
    ASSERT_TRUE(library.init());
    EXPECT_NE(library.factory(), nullptr);
    library.deinit();
}

TEST(ClapEntry, FactoryOnlyForItsExactId) {
    const ClapLibrary& library = host::sharedClap();
    const clap::clap_plugin_entry* entry = library.entry();
    // Guards the comparison below, which two nulls would pass as well.
    ASSERT_NE(entry->get_factory(clap::kPluginFactoryId), nullptr);
    EXPECT_EQ(entry->get_factory(clap::kPluginFactoryId), entry->get_factory(clap::kPluginFactoryId));
    // One character more, one less, other case, empty, and the ids of other factories. A
    // comparison over the length of the given id alone would let "clap.plugin-factor" and the
    // empty string through.
    for (const char* id : {"clap.plugin-factory.", "clap.plugin-factor", "CLAP.PLUGIN-FACTORY", "",
                           "clap.preset-discovery-factory/draft-1",
                           "clap.plugin-invalidation-factory/1", "clap.plugin-state-converter-factory/1"}) {
        EXPECT_EQ(entry->get_factory(id), nullptr) << "'" << id << "'";
    }
    // A null has to be answered before the string comparison, since strcmp on it is undefined.
    EXPECT_EQ(entry->get_factory(nullptr), nullptr);
}

// Holds what differs between the two plug-ins; the fields with one value for both are compared
// directly in the loop.
struct ExpectedDescriptor {
    const char* id;
    const char* name;
    std::vector<std::string> features;
};

TEST(ClapFactory, TwoDescriptorsExactlyAsPublished) {
    const clap::clap_plugin_factory* factory = host::sharedClap().factory();
    ASSERT_EQ(factory->get_plugin_count(factory), 2u);
    const ExpectedDescriptor expected[] = {
        {kClapMonoId, "Lanterfell tremolo example", {"audio-effect", "tremolo", "mono"}},
        {kClapStereoId, "Lanterfell tremolo example (stereo)", {"audio-effect", "tremolo", "stereo"}},
    };
    // i indexes the factory and the table alike, so the order is checked too: mono is 0 and stereo
    // is 1.
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const clap::clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->clap_version.major, 1u);
        EXPECT_EQ(d->clap_version.minor, 2u);
        EXPECT_EQ(d->clap_version.revision, 10u);
        EXPECT_STREQ(d->id, expected[i].id);
        EXPECT_STREQ(d->name, expected[i].name);
        EXPECT_STREQ(d->vendor, "Velmorin");
        EXPECT_STREQ(d->url, "https://www.velmorin.example");
        EXPECT_STREQ(d->version, "1.3.0.1");
        // The two addresses must be empty strings and not null. The description only has to exist;
        // its wording is not pinned here.
        ASSERT_NE(d->manual_url, nullptr);
        ASSERT_NE(d->support_url, nullptr);
        ASSERT_NE(d->description, nullptr);
        EXPECT_STREQ(d->manual_url, "");
        EXPECT_STREQ(d->support_url, "");
        EXPECT_EQ(features(d), expected[i].features);
        // Compares addresses, not contents. InstanceRecordAgreesWithItsDescriptor holds an
        // instance's desc to the same address, so a record built afresh on each call would fail
        // both tests.
        EXPECT_EQ(factory->get_plugin_descriptor(factory, i), d) << "the same record each time";
    }
    // 2 is the first index past the end. UINT32_MAX catches a bounds check in signed arithmetic,
    // where it would turn into -1 and pass as less than 2.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 2), nullptr);
    EXPECT_EQ(factory->get_plugin_descriptor(factory, UINT32_MAX), nullptr);
}

// What checkers hold descriptors to: one main category, no feature twice,
// the id's and version's form.
TEST(ClapFactory, DescriptorsPassTheCheckersRules) {
    const clap::clap_plugin_factory* factory = host::sharedClap().factory();
    const std::set<std::string> mainCategories = {"instrument", "audio-effect", "note-effect", "note-detector", "analyzer"};
    std::set<std::string> ids;
    for (uint32_t i = 0; i < factory->get_plugin_count(factory); ++i) {
        const clap::clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, i);
        const std::vector<std::string> list = features(d);
        // The set drops repeats, so the sizes part as soon as a feature occurs twice:
        // {"audio-effect", "mono", "mono"} gives 2 against 3.
        EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size()) << d->id << ": a feature twice";
        // Counts main categories alone: {"audio-effect", "tremolo", "mono"} gives 1, since the
        // last two are not in the set.
        int main = 0;
        for (const std::string& f : list) main += mainCategories.count(f) != 0 ? 1 : 0;
        EXPECT_EQ(main, 1) << d->id;
        EXPECT_TRUE(ids.insert(d->id).second) << "id twice: " << d->id;
        EXPECT_GT(std::strlen(d->name), 0u);
        // MAJOR(.MINOR(.REVISION)?)?, digits and dots only here.
        const std::string version = d->version;
        // npos means that nothing but digits and dots was found; "1.3.0-beta" would give 5, the
        // place of the hyphen.
        EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos);
        EXPECT_NE(version.front(), '.');
    }
}

// create_plugin takes exactly the published ids, checks the host's version,
// and calls nothing of the host's before init.
TEST(ClapFactory, CreateOnlyForExactIdsAndCompatibleHosts) {
    const clap::clap_plugin_factory* factory = host::sharedClap().factory();
    for (const char* id : {"example.velmorin.lanterfell_trem ", "example.velmorin.lanterfell_trem.stereo.",
                           "example.velmorin.lanterfell_tre", "example.velmorin.lanterfell_trem.mono",
                           "EXAMPLE.VELMORIN.LANTERFELL_TREM", ""}) {
        ClapPlugin p(factory, id);
        EXPECT_EQ(p.plugin, nullptr) << "'" << id << "'";
    }
    EXPECT_EQ(factory->create_plugin(factory, nullptr, kClapMonoId), nullptr) << "no host";
    {
        // The host double differs from a usable one in its version alone. CLAP counts versions
        // from 1.0.0 on as compatible, so 0.9.0 must be refused, and without a query to that host.
        host::ClapHost old;
        old.host.clap_version = {0, 9, 0};
        EXPECT_EQ(factory->create_plugin(factory, &old.host, kClapMonoId), nullptr) << "a pre-release host";
        EXPECT_EQ(old.extensionQueries, 0);
    }
    {
        host::ClapHost h;
        EXPECT_EQ(factory->create_plugin(factory, &h.host, nullptr), nullptr);
    }
    for (const char* id : {kClapMonoId, kClapStereoId}) {
        ClapPlugin p(factory, id);
        ASSERT_NE(p.plugin, nullptr) << id;
        // Read between create and init, so the 0 covers create_plugin alone. The check after init
        // wants the same counter above 0, which also shows that the double counts at all.
        EXPECT_EQ(p.hostDouble.extensionQueries, 0) << "create_plugin must not call the host";
        EXPECT_STREQ(p.plugin->desc->id, id);
        ASSERT_TRUE(p.init());
        EXPECT_GT(p.hostDouble.extensionQueries, 0) << "init looks up the host's extensions";
    }
}

// The instance record names the descriptor it was made from.
TEST(ClapFactory, InstanceRecordAgreesWithItsDescriptor) {
    const clap::clap_plugin_factory* factory = host::sharedClap().factory();
    for (uint32_t i = 0; i < 2; ++i) {
        const clap::clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, i);
        ClapPlugin p(factory, d->id);
        ASSERT_NE(p.plugin, nullptr);
        EXPECT_EQ(p.plugin->desc, d);
        for (auto fn : {reinterpret_cast<const void*>(p.plugin->init), reinterpret_cast<const void*>(p.plugin->destroy),
                        reinterpret_cast<const void*>(p.plugin->activate), reinterpret_cast<const void*>(p.plugin->deactivate),
                        reinterpret_cast<const void*>(p.plugin->start_processing),
                        reinterpret_cast<const void*>(p.plugin->stop_processing), reinterpret_cast<const void*>(p.plugin->reset),
                        reinterpret_cast<const void*>(p.plugin->process), reinterpret_cast<const void*>(p.plugin->get_extension),
                        reinterpret_cast<const void*>(p.plugin->on_main_thread)})
            EXPECT_NE(fn, nullptr);
    }
}

}  // namespace

namespace {

// The calls the interface marks thread-safe, from several threads at once:
// the factory's and get_extension, while another thread processes. The
// instances share nothing but the entry's count.
TEST(ClapConcurrency, ThreadSafeCallsFromSeveralThreads) {
    const clap::clap_plugin_factory* factory = host::sharedClap().factory();
    // Five threads use this instance at once, but for two calls only: process on the audio thread
    // and get_extension on the workers. Starting it happens before they exist.
    ClapPlugin shared(factory, kClapStereoId);
    ASSERT_TRUE(shared.start(48000));
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        host::ClapBlock block(2, 128);
        block.events.value(5, 0x38F50098u, 0.5);
        while (!stop.load()) shared.plugin->process(shared.plugin, block.get());
    });
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const auto* f = static_cast<const clap::clap_plugin_factory*>(
                    host::sharedClap().entry()->get_factory(clap::kPluginFactoryId));
                if (f != factory || f->get_plugin_count(f) != 2) ++failures;
                const clap::clap_plugin_descriptor* d = f->get_plugin_descriptor(f, static_cast<uint32_t>(i % 2));
                if (d == nullptr || shared.plugin->get_extension(shared.plugin, clap::kExtParams) != shared.params) ++failures;
                // The offset t spreads the instances over the threads: thread 0 makes one at i =
                // 0, 100 and so on, thread 3 at 3, 103 and so on. That is 20 per thread, 80 in
                // all, each created, initialised and destroyed on its worker.
                if (i % 100 == t) {
                    ClapPlugin own(f, d->id);
                    if (own.plugin == nullptr || !own.init()) ++failures;
                }
            }
        });
    }
    // The workers are joined before the flag is set, so that the audio thread processes for as
    // long as they run. The other order would end the overlap early.
    for (std::thread& t : threads) t.join();
    stop = true;
    audio.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
