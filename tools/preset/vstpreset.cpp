// Preset file layout, little-endian throughout:
//   0 "VST3"  4 int32 version 1  8 class id, 32 ASCII hex digits  40 int64 list offset
//   48 chunk data ...  list: "List", int32 count, count x (4-byte id, int64 offset, int64 size)
// Readers find chunks through the list only.
#include "vstpreset.h"

#include <cstring>

namespace vstpreset {
namespace {

// Parses and builds preset files in memory, and converts the names, XML text and class ids that go
// with them. Reading runs from the header to the list to the chunks, checking each offset and
// length against the file size before following it, and hands over a result only when the whole
// file has passed. Writing appends the chunks first and the list last, then goes back to fill in
// the list offset in the header. Both directions share the small byte helpers. Nothing is kept
// between calls.
constexpr std::size_t kHeaderSize = 48;
// An entry is a 4-byte id, an 8-byte offset and an 8-byte size: 4 + 8 + 8 = 20.
constexpr std::size_t kEntrySize = 20;
constexpr std::int32_t kVersion = 1;

// Each byte is widened before shifting; as a promoted int, a top byte of 0x80 or more would be
// shifted into the sign bit. Bytes 30 00 00 00 give 48. The caller must have checked that four
// bytes are there.
std::uint32_t u32At(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// The low word comes first. Values with the top bit set come out negative, so read() tests the
// sign before any cast to unsigned.
std::int64_t i64At(const std::uint8_t* p) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(u32At(p)) | static_cast<std::uint64_t>(u32At(p + 4)) << 32);
}
void putU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putI64(Bytes& out, std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    putU32(out, static_cast<std::uint32_t>(u));
    putU32(out, static_cast<std::uint32_t>(u >> 32));
}
void putId(Bytes& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A chunk id for messages: printable as it is, else in hex.
std::string idText(const std::uint8_t* p) {
    std::string s;
    bool printable = true;
    for (int i = 0; i < 4; ++i) printable = printable && p[i] >= 0x20 && p[i] < 0x7F;
    if (printable) return "'" + std::string(reinterpret_cast<const char*>(p), 4) + "'";
    static const char digits[] = "0123456789ABCDEF";
    s = "0x";
    for (int i = 0; i < 4; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Works on one source character at a time, so the ampersands it inserts are not escaped again. An
// apostrophe may stay because metaInfoXml() puts values in double quotes.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A single pass that never rescans its output: "&amp;lt;" becomes "&lt;", not "<". An ampersand
// that starts none of the five entities, such as in "&#65;" or a cut-off "&am", is copied as it
// stands.
std::string unescape(const std::string& s) {
    static const struct {
        const char* entity;
        char c;
    } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == '&') {
            for (const auto& e : entities) {
                const std::size_t n = std::strlen(e.entity);
                if (s.compare(i, n, e.entity) == 0) {
                    out += e.c;
                    i += n;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += s[i++];
    }
    return out;
}

}  // namespace

bool read(const std::uint8_t* data, std::size_t size, const std::string& expectedClassId, Preset& out,
          std::string& error) {
    // The size test comes first so that memcmp never looks past a shorter buffer.
    if (size < 4 || std::memcmp(data, "VST3", 4) != 0) {
        error = "not a VST 3 preset file (it does not begin with 'VST3')";
        return false;
    }
    if (size < kHeaderSize) {
        error = "truncated preset file: " + std::to_string(size) + " bytes, shorter than its 48-byte header";
        return false;
    }
    const auto version = static_cast<std::int32_t>(u32At(data + 4));
    if (version != kVersion) {
        error = "unsupported preset format version " + std::to_string(version) + " (this reader knows version 1)";
        return false;
    }
    std::string classId(reinterpret_cast<const char*>(data + 8), 32);
    for (char& c : classId) {
        if (!isHex(c)) {
            error = "malformed preset file: its class id is not 32 hex digits";
            return false;
        }
        // Normalised here so that the comparison below ignores case and the result carries
        // upper-case digits.
        c = upper(c);
    }
    if (!expectedClassId.empty()) {
        std::string expected = expectedClassId;
        for (char& c : expected) c = upper(c);
        if (classId != expected) {
            error = "the preset belongs to another plug-in class (" + classId + ", not " + expected + ")";
            return false;
        }
    }

    // Sizes are compared by subtraction from `size`, so no sum can overflow.
    const std::int64_t listOffset = i64At(data + 40);
    // The lower bound also rejects negative offsets, which makes the unsigned casts after it
    // valid. The last test needs 8 bytes for "List" and the count: with 50 bytes and offset 48
    // only 2 remain, so the file is refused.
    if (listOffset < static_cast<std::int64_t>(kHeaderSize) || static_cast<std::uint64_t>(listOffset) > size ||
        size - static_cast<std::size_t>(listOffset) < 8) {
        error = "malformed or truncated preset file: its chunk list at offset " + std::to_string(listOffset) +
                " lies outside the file's " + std::to_string(size) + " bytes";
        return false;
    }
    const std::uint8_t* list = data + listOffset;
    if (std::memcmp(list, "List", 4) != 0) {
        error = "malformed preset file: no chunk list at offset " + std::to_string(listOffset);
        return false;
    }
    const auto count = static_cast<std::int32_t>(u32At(list + 4));
    // Dividing the remaining space avoids multiplying an untrusted count. A 116-byte file with its
    // list at 68 has 116 - 68 - 8 = 40 bytes left, room for 2 entries, so a count of 3 is refused.
    const std::size_t room = (size - static_cast<std::size_t>(listOffset) - 8) / kEntrySize;
    if (count < 0 || static_cast<std::size_t>(count) > room) {
        error = "malformed or truncated preset file: the chunk list claims " + std::to_string(count) +
                " entries, the file holds " + std::to_string(room);
        return false;
    }

    // Filled aside and moved to `out` only at the end, so a refusal halfway through the list
    // leaves the caller's preset as it was.
    Preset result;
    result.classId = classId;
    // A flag is needed because an empty component chunk is accepted and would look the same as a
    // missing one; the other two chunks are optionals and tell this themselves.
    bool haveComponent = false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = list + 8 + kEntrySize * static_cast<std::size_t>(i);
        const std::int64_t offset = i64At(entry + 4), length = i64At(entry + 12);
        // Applies to chunks of unknown id too, so one bad entry refuses the file. A zero-length
        // chunk may start exactly at the end of the file.
        if (offset < static_cast<std::int64_t>(kHeaderSize) || length < 0 || static_cast<std::uint64_t>(offset) > size ||
            static_cast<std::uint64_t>(length) > size - static_cast<std::size_t>(offset)) {
            error = "malformed or truncated preset file: chunk " + idText(entry) + " (offset " + std::to_string(offset) +
                    ", " + std::to_string(length) + " bytes) lies outside the chunk data, bytes 48 to " +
                    std::to_string(size) + " of the file";
            return false;
        }
        const std::uint8_t* begin = data + offset;
        const std::uint8_t* end = begin + length;
        // Returns false so that each branch can report and leave read() in one statement.
        const auto duplicate = [&] {
            error = "malformed preset file: chunk " + idText(entry) + " is listed twice";
            return false;
        };
        if (std::memcmp(entry, "Comp", 4) == 0) {
            if (haveComponent) return duplicate();
            haveComponent = true;
            result.component.assign(begin, end);
        } else if (std::memcmp(entry, "Cont", 4) == 0) {
            if (result.controller) return duplicate();
            result.controller = Bytes(begin, end);
        } else if (std::memcmp(entry, "Info", 4) == 0) {
            if (result.metaInfo) return duplicate();
            result.metaInfo = std::string(begin, end);
        }
    }
    if (!haveComponent) {
        error = "the preset holds no component state (no 'Comp' chunk)";
        return false;
    }
    out = std::move(result);
    return true;
}

Bytes write(const Preset& preset) {
    Bytes out;
    putId(out, "VST3");
    putU32(out, static_cast<std::uint32_t>(kVersion));
    std::string classId = preset.classId;
    // Pads or cuts to exactly 32 characters, since the chunk data must start at byte 48.
    classId.resize(32, '0');
    for (char c : classId) out.push_back(static_cast<std::uint8_t>(upper(c)));
    putI64(out, 0);  // list offset, filled in below

    struct Entry {
        const char* id;
        std::int64_t offset, size;
    };
    std::vector<Entry> entries;
    // The offset is the output size before the bytes are appended. With a 10-byte component and a
    // 5-byte controller, Comp starts at 48, Cont at 58 and the list at 63, for a file of 63 + 8 +
    // 2 * 20 = 111 bytes.
    const auto chunk = [&](const char* id, const std::uint8_t* begin, std::size_t n) {
        entries.push_back({id, static_cast<std::int64_t>(out.size()), static_cast<std::int64_t>(n)});
        out.insert(out.end(), begin, begin + n);
    };
    chunk("Comp", preset.component.data(), preset.component.size());
    // Tests presence, not length: an empty controller state still gets an entry and reads back as
    // present.
    if (preset.controller) chunk("Cont", preset.controller->data(), preset.controller->size());
    if (preset.metaInfo)
        chunk("Info", reinterpret_cast<const std::uint8_t*>(preset.metaInfo->data()), preset.metaInfo->size());

    const auto listOffset = static_cast<std::int64_t>(out.size());
    Bytes offsetBytes;
    putI64(offsetBytes, listOffset);
    // Overwrites the eight placeholder bytes in place, so no earlier offset shifts.
    std::memcpy(out.data() + 40, offsetBytes.data(), 8);
    putId(out, "List");
    putU32(out, static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        putId(out, e.id);
        putI64(out, e.offset);
        putI64(out, e.size);
    }
    return out;
}

std::string metaInfoXml(const MetaInfo& info) {
    // Only the value is escaped; the ids passed below are literals that need none.
    const auto attr = [](const char* id, const std::string& value, bool writeProtected) {
        return std::string("  <Attr id=\"") + id + "\" value=\"" + escape(value) + "\" type=\"string\"" +
               (writeProtected ? " flags=\"writeProtected\"" : "") + "/>\n";
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n" + attr("MediaType", "VstPreset", true) +
           attr("PlugInName", info.pluginName, true) + attr("PlugInCategory", info.pluginCategory, true) +
           attr("Name", info.name, false) + "</MetaInfo>\n";
}

std::optional<std::string> metaAttribute(const std::string& xml, const std::string& id) {
    // Both quotes belong to the key, so looking for "Name" does not stop at "PlugInName".
    const std::string key = "id=\"" + id + "\"";
    for (std::size_t at = xml.find(key); at != std::string::npos; at = xml.find(key, at + 1)) {
        const std::size_t open = xml.rfind('<', at), close = xml.find('>', at);
        // The match must lie in an element starting with "<Attr"; otherwise the search goes on
        // from the next character.
        if (open == std::string::npos || close == std::string::npos || xml.compare(open, 5, "<Attr") != 0) continue;
        const std::string element = xml.substr(open, close - open);
        // Searched from the element's start, so the value may stand before or after the id. The 8
        // added below is the length of the searched text, leading space included.
        const std::size_t value = element.find(" value=\"");
        if (value == std::string::npos) continue;
        const std::size_t begin = value + 8, end = element.find('"', begin);
        if (end == std::string::npos) continue;
        return unescape(element.substr(begin, end - begin));
    }
    return std::nullopt;
}

std::string folderName(const std::string& name) {
    std::string out = name;
    // strchr also finds the terminating zero of its set, hence the extra test that leaves a zero
    // character alone. "A/B: C" becomes "A_B_ C".
    for (char& c : out)
        if (std::strchr("\\*?/:<>|", c) != nullptr && c != 0) c = '_';
    return out;
}

std::string classIdText(const std::uint8_t bytes[16], bool comLayout) {
    // Memory position of each byte of the text form.
    static constexpr int plain[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Only the first eight bytes are reordered, as one 4-byte and two 2-byte fields. Memory bytes
    // 00 01 02 ... 0F give text starting 0302010005040706, then 08 to 0F in order.
    static constexpr int com[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t b = bytes[(comLayout ? com : plain)[i]];
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

}  // namespace vstpreset
