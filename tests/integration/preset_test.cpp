// Preset files in a real host. Each factory preset, loaded by JUCE's own VST 3
// preset loading, must give the processor exactly its table row's Rate and
// Amount and then render what the engine renders for them; a preset saved by
// plugin-render must load back to the same state; broken files must be refused,
// by the tool and by the shared loader, with the plug-in's state untouched;
// and `plugin-render presets` must find what is installed where hosts look.
#include "factory_presets.h"
#include "integration_helpers.h"
#include "preset_host.h"
#include "vstpreset.h"

#include <juce_events/juce_events.h>

#include <bit>
#include <fstream>
#include <set>

namespace
{
// The processor class id in text form, from the factory's published class id.
const std::string processorClassId = "E0106AA0CBF24A488C90EEA5E28782BC";
const std::string controllerClassId = "99B5CBD8324E4C2796A95ADD2C4F1CBF";
const std::string presetsDir = LT_PRESETS_DIR;

// Reads the whole file. The result of loadFileAsData is not looked at: a file that is missing or
// can't be read gives an empty vector.
vstpreset::Bytes fileBytes (const std::string& file)
{
    juce::MemoryBlock data;
    juce::File (file).loadFileAsData (data);
    const auto* bytes = static_cast<const std::uint8_t*> (data.getData());
    return { bytes, bytes + data.getSize() };
}

// Any size, the empty file included (JUCE's replaceWithData deletes the file for no bytes).
void writeBytes (const std::string& file, const vstpreset::Bytes& bytes)
{
    // Opening with trunc creates the file if need be and drops its former content, even when no
    // byte follows. The empty file case relies on that, as do cases that write a shorter file to
    // the same path.
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
}

std::string factoryPresetFile (const presets::FactoryPreset& row) { return presetsDir + "/" + row.name + ".vstpreset"; }

// One plug-in instance in this process, mono in and out, as a host sets it up.
struct Hosted
{
    // Null when a step of the constructor failed. The methods below use it without a check, so a
    // test must assert first that it is not null.
    std::unique_ptr<juce::AudioPluginInstance> instance;

    // Scans the bundle, creates the first plug-in type found at 48 kHz with blocks of 256, then
    // asks for one channel in and one out. A failure shows as a null instance, and that includes a
    // refused mono layout: render() hands over one-channel buffers, which would not fit other
    // buses.
    explicit Hosted (const std::string& bundlePath = bundle)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, juce::String (bundlePath));
        if (types.isEmpty())
            return;
        juce::String error;
        instance = format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
        if (instance == nullptr)
            return;
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        if (! instance->setBusesLayout (mono))
            instance.reset();
    }

    // JUCE's own preset loading: the instance's VST3Client::setPreset.
    bool setPresetThroughJuce (const vstpreset::Bytes& file)
    {
        // getExtensions calls back into the visitor before it returns, so this local object can
        // carry the preset in and the answer out. If the instance offers no VST 3 client,
        // visitVST3Client is not called and result stays false.
        struct Visitor final : juce::ExtensionsVisitor
        {
            juce::MemoryBlock data;
            bool result = false;
            void visitVST3Client (const VST3Client& client) override { result = client.setPreset (data); }
        } visitor;
        visitor.data = juce::MemoryBlock (file.data(), file.size());
        instance->getExtensions (visitor);
        return visitor.result;
    }

    // What getStateInformation returns is the host's wrapping of the state, not the plug-in's own
    // bytes. componentBlob takes out the component's part, which can be compared with blobOf() and
    // with a preset's component chunk.
    std::vector<std::uint8_t> state()
    {
        juce::MemoryBlock data;
        instance->getStateInformation (data);
        return vst3render::componentBlob (data);
    }

    // Processes a copy of x in place and returns it. The last block is shorter when block does not
    // divide the length: 12000 samples in blocks of 256 make 46 full blocks and one of 224. The
    // plug-in is prepared here, so a state to be heard from the first sample must be loaded before
    // this call.
    std::vector<float> render (const std::vector<float>& x, int block)
    {
        instance->prepareToPlay (48000.0, block);
        std::vector<float> y (x);
        juce::MidiBuffer midi;
        for (std::size_t pos = 0; pos < y.size(); pos += (std::size_t) block)
        {
            float* chans[] = { y.data() + pos };
            juce::AudioBuffer<float> view (chans, 1, (int) std::min<std::size_t> ((std::size_t) block, y.size() - pos));
            instance->processBlock (view, midi);
        }
        instance->releaseResources();
        return y;
    }
};

// The blob the processor writes for two plain values: their float32 bits, little-endian.
std::vector<std::uint8_t> blobOf (float rate, float amount)
{
    // Rate comes first, then Amount, eight bytes in all. For 9 and 33 the bits are 0x41100000 and
    // 0x42040000, so the blob is 00 00 10 41 00 00 04 42. Shifting the integer gives this order on
    // a big-endian machine too.
    std::vector<std::uint8_t> blob;
    for (float v : { rate, amount })
        for (int i = 0; i < 4; ++i)
            blob.push_back ((std::uint8_t) (std::bit_cast<std::uint32_t> (v) >> (8 * i)));
    return blob;
}

//==============================================================================
class FactoryPreset : public ::testing::TestWithParam<presets::FactoryPreset>
{
};

} // namespace

namespace presets
{
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stand in the namespace of
// FactoryPreset. Without it a failing row would be printed as raw bytes.
void PrintTo (const FactoryPreset& row, std::ostream* os) { *os << row.name << " (" << row.rateHz << " Hz, " << row.amountPercent << " %)"; }
} // namespace presets

namespace
{

TEST_P (FactoryPreset, JuceLoadsExactlyItsValuesAndRendersTheEngineBitForBit)
{
    const auto& row = GetParam();
    const auto file = fileBytes (factoryPresetFile (row));
    ASSERT_FALSE (file.empty()) << factoryPresetFile (row);

    Hosted host;
    ASSERT_NE (host.instance, nullptr);
    ASSERT_TRUE (host.setPresetThroughJuce (file));
    const float rate = (float) row.rateHz, amount = (float) row.amountPercent;
    EXPECT_EQ (host.state(), blobOf (rate, amount));

    // Restored before activation, the values reach the engine with the first block.
    const int block = 256;
    const auto x = testSignal (12000);
    const auto y = host.render (x, block);
    // The engine starts from 1 and 0, the defaults, and receives the row's values at the very
    // start, with index 0 for Rate and 1 for Amount. firstDifference gives -1 when no sample
    // differs, so this is equality and not a tolerance.
    EXPECT_EQ (firstDifference (y, engineRender (x, 48000.0, block, 1.0f, 0.0f, { { 0, { { 0, rate }, { 1, amount } } } })), -1);
}

TEST_P (FactoryPreset, CarriesTheClassAndItsMetaInformation)
{
    const auto& row = GetParam();
    vstpreset::Preset preset;
    std::string error;
    ASSERT_TRUE (vstpreset::read (fileBytes (factoryPresetFile (row)), processorClassId, preset, error)) << error;
    EXPECT_EQ (preset.classId, processorClassId);
    EXPECT_EQ (preset.component, blobOf ((float) row.rateHz, (float) row.amountPercent));
    EXPECT_FALSE (preset.controller.has_value()); // the controller keeps no state of its own
    ASSERT_TRUE (preset.metaInfo.has_value());
    EXPECT_EQ (vstpreset::metaAttribute (*preset.metaInfo, "Name"), std::string (row.name));
    EXPECT_EQ (vstpreset::metaAttribute (*preset.metaInfo, "PlugInName"), std::string ("Lanterfell tremolo example"));
    EXPECT_EQ (vstpreset::metaAttribute (*preset.metaInfo, "PlugInCategory"), std::string ("Fx|Modulation"));
    EXPECT_EQ (vstpreset::metaAttribute (*preset.metaInfo, "MediaType"), std::string ("VstPreset"));
}

// Runs the FactoryPreset tests once per table row. GoogleTest accepts letters, digits and
// underscores in a parameter name and requires the names to be distinct, so the generator drops
// other characters: "Slow Swell" becomes SlowSwell. Two rows whose names differ by spaces or
// punctuation alone would collide.
INSTANTIATE_TEST_SUITE_P (Table, FactoryPreset, ::testing::ValuesIn (presets::factoryPresets),
                          [] (const auto& info)
                          {
                              std::string name;
                              for (const char* c = info.param.name; *c != 0; ++c)
                                  if (std::isalnum ((unsigned char) *c))
                                      name += *c;
                              return name;
                          });

TEST (FactoryPresets, NamesAreDistinctAndValuesInRange)
{
    std::set<std::string> names;
    for (const auto& row : presets::factoryPresets)
    {
        SCOPED_TRACE (row.name);
        EXPECT_TRUE (names.insert (row.name).second);
        // folderName puts underscores in place of characters that a file name can't hold. Equality
        // means that the name needs no such change, since factoryPresetFile() uses it as it
        // stands.
        EXPECT_EQ (vstpreset::folderName (row.name), row.name);
        EXPECT_TRUE (row.rateHz >= 0.01 && row.rateHz <= 20.0);
        EXPECT_TRUE (row.amountPercent >= 0.0 && row.amountPercent <= 100.0);
    }
}

//==============================================================================
TEST (PresetOut, SavedPresetLoadsBackToTheSameStateAndOutput)
{
    const double sr = 48000;
    const auto x = testSignal (20000);
    const auto in = path ("po_in.wav"), first = path ("po_first.wav"), second = path ("po_second.wav");
    const auto preset = path ("Round Trip.vstpreset"), saved = path ("po_saved.state"), reloaded = path ("po_reloaded.state");
    writeWav (in, x, sr);

    auto r = runTool ({ "render", bundle, "--in", in, "--out", first, "--set", "Rate=3.3", "--set", "Amount=65", "--preset-out",
                        preset, "--state-out", saved, "--quiet" });
    ASSERT_EQ (r.code, 0) << r.err;
    const auto blob = stateFileBlob (saved);
    // 3.3 may move in its last bits on the way through the parameters, so the stored values are
    // checked with a tolerance. From here on the blob that was really saved is the reference, and
    // the engine below gets its rate and amount rather than 3.3 and 65.
    const auto [rate, amount] = blobValues (blob);
    EXPECT_NEAR (rate, 3.3f, 1e-5f);
    EXPECT_NEAR (amount, 65.0f, 1e-5f);

    vstpreset::Preset p;
    std::string error;
    ASSERT_TRUE (vstpreset::read (fileBytes (preset), processorClassId, p, error)) << error;
    EXPECT_EQ (p.component, blob);
    ASSERT_TRUE (p.metaInfo.has_value());
    // The command gave no name for the preset: the tool takes the file name without its extension.
    EXPECT_EQ (vstpreset::metaAttribute (*p.metaInfo, "Name"), std::string ("Round Trip"));
    EXPECT_EQ (vstpreset::metaAttribute (*p.metaInfo, "PlugInName"), std::string ("Lanterfell tremolo example"));

    r = runTool ({ "render", bundle, "--in", in, "--out", second, "--preset-in", preset, "--state-out", reloaded, "--quiet" });
    ASSERT_EQ (r.code, 0) << r.err;
    EXPECT_EQ (stateFileBlob (reloaded), blob);
    const auto y = readWav (second).samples;
    EXPECT_EQ (firstDifference (y, readWav (first).samples), -1);
    EXPECT_EQ (firstDifference (y, engineRender (x, sr, 512, 1.0f, 0.0f, { { 0, { { 0, rate }, { 1, amount } } } })), -1);

    // JUCE's loader reads the tool's file as well.
    Hosted host;
    ASSERT_NE (host.instance, nullptr);
    ASSERT_TRUE (host.setPresetThroughJuce (fileBytes (preset)));
    EXPECT_EQ (host.state(), blob);
}

//==============================================================================
// Little-endian field writers for the broken files.
void put32 (vstpreset::Bytes& f, std::size_t at, std::uint32_t v)
{
    // Byte i takes bits 8i to 8i + 7, so put32 (f, 4, 2) makes bytes 4 to 7 read 02 00 00 00. It
    // overwrites and does not grow the vector: f must hold at + 4 bytes already.
    for (int i = 0; i < 4; ++i)
        f[at + (std::size_t) i] = (std::uint8_t) (v >> (8 * i));
}
// The value goes to unsigned before the shift, so a negative one keeps its two's complement
// pattern: -8 is written as F8 followed by seven FF bytes.
void put64 (vstpreset::Bytes& f, std::size_t at, std::int64_t v)
{
    put32 (f, at, (std::uint32_t) (std::uint64_t) v);
    put32 (f, at + 4, (std::uint32_t) ((std::uint64_t) v >> 32));
}
std::int64_t get64 (const vstpreset::Bytes& f, std::size_t at)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | f[at + (std::size_t) i];
    return (std::int64_t) v;
}

struct Broken
{
    const char* what;
    std::function<void (vstpreset::Bytes&)> damage;
    const char* message;
};

// A good file laid out as the writer does: header, Comp (8 bytes at 48), Info, List.
vstpreset::Bytes goodFile()
{
    // The Name stored here is "Broken" although the file is sound.
    // ListsWhatIsInstalledWhereHostsLook relies on it when it saves these bytes as Mine.vstpreset
    // and expects them listed by that name.
    vstpreset::Preset p;
    p.classId = processorClassId;
    p.component = blobOf (9.0f, 33.0f);
    p.metaInfo = vstpreset::metaInfoXml ({ "Broken", "Lanterfell tremolo example", "Fx|Modulation" });
    return vstpreset::write (p);
}

std::vector<Broken> brokenFiles()
{
    // Offsets inside goodFile(): the list, its count, and the first entry (Comp).
    const auto list = [] (const vstpreset::Bytes& f) { return (std::size_t) get64 (f, 40); };
    // The list begins with its four-byte id and a four-byte count, hence + 8. An entry is 20
    // bytes: id at 0, offset at 4, size at 12, so comp + 20 is the id of the second entry, Info.
    // The captures are by value because the lambdas outlive this function inside the returned
    // vector.
    const auto comp = [list] (const vstpreset::Bytes& f) { return list (f) + 8; };
    // 30 bytes after the count hold one whole entry of 20, so a count of 2 can't be true. Offset
    // 48 lies inside the file but points at the component's bytes, not at a list. A chunk of 8
    // bytes that starts 4 before the end runs 4 past it. With INT64_MAX as size, offset plus size
    // no longer fits 64 signed bits. 0x7FC00000 written at 48 replaces the rate by a quiet NaN.
    return {
        { "empty file", [] (auto& f) { f.clear(); }, "not a VST 3 preset file" },
        { "wrong magic", [] (auto& f) { f[3] = '2'; }, "not a VST 3 preset file" },
        { "a WAV file", [] (auto& f) { f.assign ({ 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' }); }, "not a VST 3 preset file" },
        { "header cut short", [] (auto& f) { f.resize (40); }, "truncated preset file: 40 bytes" },
        { "other format version", [] (auto& f) { put32 (f, 4, 2); }, "unsupported preset format version 2" },
        { "other class", [] (auto& f) { std::memcpy (f.data() + 8, controllerClassId.data(), 32); },
          "belongs to another plug-in class (99B5CBD8324E4C2796A95ADD2C4F1CBF, not E0106AA0CBF24A488C90EEA5E28782BC)" },
        { "class id not hex", [] (auto& f) { f[20] = 'G'; }, "class id is not 32 hex digits" },
        { "cut before the list", [list] (auto& f) { f.resize (list (f)); }, "chunk list at offset" },
        { "cut inside the list entries", [list] (auto& f) { f.resize (list (f) + 8 + 30); }, "claims 2 entries, the file holds 1" },
        { "list offset past the end", [] (auto& f) { put64 (f, 40, (std::int64_t) f.size() + 100); }, "lies outside the file" },
        { "list offset negative", [] (auto& f) { put64 (f, 40, -8); }, "chunk list at offset -8 lies outside" },
        { "list offset inside the header", [] (auto& f) { put64 (f, 40, 16); }, "chunk list at offset 16 lies outside" },
        { "list offset not at a list", [] (auto& f) { put64 (f, 40, 48); }, "no chunk list at offset 48" },
        { "negative entry count", [list] (auto& f) { put32 (f, list (f) + 4, 0xFFFFFFFFu); }, "claims -1 entries" },
        { "huge entry count", [list] (auto& f) { put32 (f, list (f) + 4, 0x7FFFFFFFu); }, "claims 2147483647 entries" },
        { "no entries", [list] (auto& f) { put32 (f, list (f) + 4, 0); }, "no 'Comp' chunk" },
        { "chunk past the end", [comp] (auto& f) { put64 (f, comp (f) + 4, (std::int64_t) f.size() - 4); }, "chunk 'Comp'" },
        { "chunk size huge", [comp] (auto& f) { put64 (f, comp (f) + 12, INT64_MAX); }, "chunk 'Comp'" },
        { "chunk size negative", [comp] (auto& f) { put64 (f, comp (f) + 12, -1); }, "chunk 'Comp'" },
        { "chunk offset negative", [comp] (auto& f) { put64 (f, comp (f) + 4, -40); }, "chunk 'Comp'" },
        { "chunk inside the header", [comp] (auto& f) { put64 (f, comp (f) + 4, 8); }, "chunk 'Comp'" },
        { "no component chunk", [comp] (auto& f) { f[comp (f)] = 'X'; }, "no 'Comp' chunk" },
        { "component chunk twice", [comp] (auto& f) { std::memcpy (f.data() + comp (f) + 20, "Comp", 4); }, "chunk 'Comp' is listed twice" },
        // Well-formed files whose state the plug-in itself refuses.
        { "component state of 7 bytes", [comp] (auto& f) { put64 (f, comp (f) + 12, 7); }, "the plug-in refuses the preset's state" },
        { "component state with NaN", [] (auto& f) { put32 (f, 48, 0x7FC00000u); }, "the plug-in refuses the preset's state" },
    };
}

TEST (BrokenPresets, AreRefusedAndLeaveTheStateUnchanged)
{
    const auto good = goodFile();
    for (const auto& c : brokenFiles())
    {
        SCOPED_TRACE (c.what);
        auto file = good;
        c.damage (file);
        ASSERT_NE (file, good);

        // The shared loader, in process: refused, state as it was.
        Hosted host;
        ASSERT_NE (host.instance, nullptr);
        std::string error;
        // Loads a good preset first, so the state to be kept is one that was loaded, not what a
        // new instance starts with. Each case has its own instance, and nothing carries over from
        // the case before.
        ASSERT_TRUE (vst3render::loadPreset (*host.instance, fileBytes (factoryPresetFile (presets::factoryPresets[0])),
                                             processorClassId, error))
            << error;
        const auto before = host.state();
        EXPECT_FALSE (vst3render::loadPreset (*host.instance, file, processorClassId, error));
        EXPECT_NE (error.find (c.message), std::string::npos) << error;
        // A loader that applied part of the file before it found the damage would return false and
        // still fail here.
        EXPECT_EQ (host.state(), before);

        // The tool: a clear message, exit 1, no output.
        const auto presetFile = path ("broken.vstpreset"), out = path ("broken_out.wav");
        writeBytes (presetFile, file);
        const auto r = runTool ({ "render", bundle, "--tone", "--seconds", "0.05", "--out", out, "--preset-in", presetFile });
        EXPECT_EQ (r.code, 1);
        EXPECT_NE (r.err.find ("cannot load preset " + presetFile + ": "), std::string::npos) << r.err;
        EXPECT_NE (r.err.find (c.message), std::string::npos) << r.err;
        EXPECT_FALSE (juce::File (out).exists());
    }
    // The undamaged file loads, so every refusal above is the damage's.
    Hosted host;
    ASSERT_NE (host.instance, nullptr);
    std::string error;
    EXPECT_TRUE (vst3render::loadPreset (*host.instance, good, processorClassId, error)) << error;
    // Both values differ from the defaults 1 and 0, so a load that reported success without
    // applying the state would fail here.
    EXPECT_EQ (host.state(), blobOf (9.0f, 33.0f));
}

TEST (PresetOptions, MissingFileAndFolderOutputAreRefused)
{
    const auto out = path ("opt_out.wav"), folder = path ("a folder.vstpreset");
    // The folder's name ends in .vstpreset, so the path's text does not show that it is no file;
    // the tool has to look at the disk.
    juce::File (folder).createDirectory();
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        { "missing preset", { "--preset-in", path ("nowhere.vstpreset") }, "cannot read preset file: " + path ("nowhere.vstpreset") },
        { "preset output is a folder", { "--preset-out", folder }, "preset output path is a folder: " + folder },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<std::string> args { "render", bundle, "--tone", "--seconds", "0.05", "--out", out };
        args.insert (args.end(), c.args.begin(), c.args.end());
        const auto r = runTool (args);
        EXPECT_EQ (r.code, 1);
        EXPECT_NE (r.err.find (c.message), std::string::npos) << r.err;
        EXPECT_FALSE (juce::File (out).exists());
    }
}

TEST (PresetReader, SkipsUnknownChunksAndFindsChunksByTheList)
{
    // Chunks in another order, an unknown one first, as another writer might lay them out.
    const auto blob = blobOf (2.5f, 10.0f);
    const std::string info = "<MetaInfo/>";
    // The length 8 is given because the text contains zero bytes, at which a plain C string would
    // end. It holds the id VST3 and the version 1 as a little-endian int32. The class id's 32
    // characters bring the header to 40 bytes, and the last 8 are for the list offset, filled in
    // once it is known.
    std::string head = std::string ("VST3\x01\0\0\0", 8) + processorClassId;
    head.resize (48, '\0');
    head += "zzzz" + info; // 48: unknown chunk data, 52: Info
    vstpreset::Bytes f (head.begin(), head.end());
    f.insert (f.end(), blob.begin(), blob.end()); // 63: Comp
    const auto listAt = f.size();
    put64 (f, 40, (std::int64_t) listAt);
    f.resize (listAt + 8 + 3 * 20);
    std::memcpy (f.data() + listAt, "List", 4);
    put32 (f, listAt + 4, 3);
    // The offsets follow the layout above: 48 + 4 = 52, 52 + 11 = 63, and 63 + 8 = 71 is where the
    // list begins. Comp comes last and at an odd offset, so a reader that expects it first or
    // aligned would fail.
    const struct { const char* id; std::int64_t offset, size; } entries[] = { { "Prog", 48, 4 }, { "Info", 52, 11 }, { "Comp", 63, 8 } };
    for (std::size_t i = 0; i < 3; ++i)
    {
        std::memcpy (f.data() + listAt + 8 + 20 * i, entries[i].id, 4);
        put64 (f, listAt + 8 + 20 * i + 4, entries[i].offset);
        put64 (f, listAt + 8 + 20 * i + 12, entries[i].size);
    }
    vstpreset::Preset p;
    std::string error;
    // The class id is passed in lower case while the file has it in upper case: the comparison
    // must not depend on case.
    ASSERT_TRUE (vstpreset::read (f, "e0106aa0cbf24a488c90eea5e28782bc", p, error)) << error;
    EXPECT_EQ (p.component, blob);
    EXPECT_EQ (p.metaInfo, info);
    EXPECT_FALSE (p.controller.has_value());

    Hosted host;
    ASSERT_NE (host.instance, nullptr);
    ASSERT_TRUE (vst3render::loadPreset (*host.instance, f, processorClassId, error)) << error;
    EXPECT_EQ (host.state(), blob);
}

TEST (PresetMetaInfo, EscapesAndReadsBackValues)
{
    const auto xml = vstpreset::metaInfoXml ({ "Tom & \"Jerry\" <3>", "P", "Fx" });
    // The ampersands that the escapes bring in must not be escaped again, or the other special
    // characters would come out escaped twice.
    EXPECT_NE (xml.find ("value=\"Tom &amp; &quot;Jerry&quot; &lt;3&gt;\""), std::string::npos) << xml;
    EXPECT_EQ (vstpreset::metaAttribute (xml, "Name"), std::string ("Tom & \"Jerry\" <3>"));
    EXPECT_EQ (vstpreset::metaAttribute (xml, "MusicalStyle"), std::nullopt);
    EXPECT_EQ (vstpreset::folderName ("a\\b*c?d/e:f<g>h|i"), "a_b_c_d_e_f_g_h_i");
}

TEST (PresetClassId, TextFormUndoesTheWindowsByteOrder)
{
    // IPluginBase: words 22888DDB 156E45AE 8358B348 08190625.
    const std::uint8_t linux[16] = { 0x22, 0x88, 0x8D, 0xDB, 0x15, 0x6E, 0x45, 0xAE, 0x83, 0x58, 0xB3, 0x48, 0x08, 0x19, 0x06, 0x25 };
    // The first 32-bit word and the two 16-bit words after it have their bytes reversed: DB 8D 88
    // 22 for 22888DDB, 6E 15 for 156E, AE 45 for 45AE. The last eight bytes are the same in both
    // forms. The text must agree, or a preset saved on one platform would not match the class on
    // the other.
    const std::uint8_t windows[16] = { 0xDB, 0x8D, 0x88, 0x22, 0x6E, 0x15, 0xAE, 0x45, 0x83, 0x58, 0xB3, 0x48, 0x08, 0x19, 0x06, 0x25 };
    EXPECT_EQ (vstpreset::classIdText (linux, false), "22888DDB156E45AE8358B34808190625");
    EXPECT_EQ (vstpreset::classIdText (windows, true), "22888DDB156E45AE8358B34808190625");
}

//==============================================================================
TEST (PresetsCommand, ListsWhatIsInstalledWhereHostsLook)
{
    const auto home = juce::File (path ("home")), root = juce::File (path ("root"));
    home.deleteRecursively();
    root.deleteRecursively();
    const auto sub = juce::String ("Velmorin/Lanterfell tremolo example");
    const auto user = home.getChildFile (".vst3/presets/" + sub), shared = root.getChildFile ("usr/share/vst3/presets/" + sub);
    ASSERT_TRUE (user.createDirectory());
    // Bank is a sub-folder, so the preset in it is found only if the search goes below the
    // plug-in's own folder. usr/local/share is not created, which gives the "not present" line.
    ASSERT_TRUE (shared.getChildFile ("Bank").createDirectory());
    const auto& slow = presets::factoryPresets[0];
    const auto& fast = presets::factoryPresets[2];
    juce::File (factoryPresetFile (slow)).copyFileTo (shared.getChildFile (juce::String (slow.name) + ".vstpreset"));
    juce::File (factoryPresetFile (fast)).copyFileTo (shared.getChildFile ("Bank/chop.vstpreset")); // listed by its Name
    // The listed name comes from the file's content: these bytes carry the Name "Broken", while
    // the file that is called Broken.vstpreset holds no preset and must be skipped.
    writeBytes (user.getChildFile ("Mine.vstpreset").getFullPathName().toStdString(), goodFile());
    user.getChildFile ("Broken.vstpreset").replaceWithText ("not a preset");
    user.getChildFile ("notes.txt").replaceWithText ("not listed");

    const auto r = runTool ({ "presets", bundle, "--root", root.getFullPathName().toStdString() },
                            "HOME=" + shellQuote (home.getFullPathName().toStdString()));
    ASSERT_EQ (r.code, 0) << r.err;
    // Fixes the order of folders and entries as well as the wording. The total is 3: one preset in
    // the user folder and two in the first shared one. The skipped file does not count, and
    // notes.txt is not mentioned at all.
    const std::string expected =
        "plugin: \"Lanterfell tremolo example\" by \"Velmorin\", class " + processorClassId + "\n"
        "folder (user): " + user.getFullPathName().toStdString() + "\n"
        "  skipped: " + user.getChildFile ("Broken.vstpreset").getFullPathName().toStdString()
        + ": not a VST 3 preset file (it does not begin with 'VST3')\n"
        "  preset: \"Broken\" " + user.getChildFile ("Mine.vstpreset").getFullPathName().toStdString() + "\n"
        "folder (shared factory): " + shared.getFullPathName().toStdString() + "\n"
        "  preset: \"Fast Chop\" " + shared.getChildFile ("Bank/chop.vstpreset").getFullPathName().toStdString() + "\n"
        "  preset: \"Slow Swell\" " + shared.getChildFile ("Slow Swell.vstpreset").getFullPathName().toStdString() + "\n"
        "folder (shared factory): " + root.getChildFile ("usr/local/share/vst3/presets/" + sub).getFullPathName().toStdString() + "\n"
        "  not present\n"
        "presets: 3\n";
    EXPECT_EQ (r.out, expected);

    const auto bad = runTool ({ "presets", bundle, "--root", path ("no such root") });
    EXPECT_EQ (bad.code, 1);
    EXPECT_NE (bad.err.find ("--root is not a folder"), std::string::npos) << bad.err;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // The hosting code runs on this thread as its message thread; no display is opened.
    juce::ScopedJuceInitialiser_GUI juce;
    // The initialiser above is destroyed after this call has returned, so JUCE's message manager
    // exists for as long as a test may hold a plug-in instance.
    return RUN_ALL_TESTS();
}
