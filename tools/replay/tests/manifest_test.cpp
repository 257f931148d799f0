// The replay manifest: classifications layered from the options, the defaults and each
// entry; paths made relative to the manifest; and every kind of bad manifest refused
// with the file, the line and the field that is wrong.
#include "replay/manifest.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/memory_file_system.h"

namespace brindlow {
namespace replay {
namespace {

TEST(Manifest, EntriesLayerOptionsDefaultsAndTheirOwnFields) {
    const std::string text = R"({
  // comments are allowed
  "defaults": {"spam": true, "server": "mx.example.org", "user": "box@example.org"},
  "messages": [
    "plain.eml",
    {"file": "dir/blist.eml", "listType": 2, "address": "192.0.2.10"},
    {"file": "ham.eml", "spam": false, "whitelisted": 1, "listType": 3},
    {"file": "C:\\mail\\timeout.eml", "matchKind": 3, "listText": "dnsbl.example.org"},
    {"file": "/abs/named.eml", "listType": 7, "listText": "a list with a long name, longer than 24"},
    {"file": "text.eml", "matchKind": 4, "matchText": "1234567", "auxFlag": true}
  ]
})";
    Classification base;
    base.matchKind = 2;  // as --match-kind 2 would set it
    std::vector<ManifestEntry> entries;
    std::string error;
    ASSERT_TRUE(parseManifest("in/manifest.json", text, base, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 6u);

    EXPECT_EQ(entries[0].path, "in/plain.eml");
    EXPECT_EQ(entries[0].classification.isSpam, 1);
    EXPECT_EQ(entries[0].classification.matchKind, 2) << "from the options";
    EXPECT_EQ(entries[0].classification.server, "mx.example.org");
    EXPECT_EQ(entries[0].classification.user, "box@example.org");

    EXPECT_EQ(entries[1].path, "in/dir/blist.eml");
    EXPECT_EQ(entries[1].classification.listType, 2);
    EXPECT_EQ(std::vector<int>(entries[1].classification.address, entries[1].classification.address + 4),
              std::vector<int>({192, 0, 2, 10}));

    EXPECT_EQ(entries[2].classification.isSpam, 0) << "the entry overrides the defaults";
    EXPECT_EQ(entries[2].classification.isWhitelisted, 1);

    EXPECT_EQ(entries[3].path, "C:\\mail\\timeout.eml") << "absolute paths stay";
    EXPECT_EQ(entries[3].classification.listText, "dnsbl.example.org");
    EXPECT_EQ(entries[4].path, "/abs/named.eml");
    EXPECT_EQ(entries[5].classification.matchText, "1234567");
    EXPECT_EQ(entries[5].classification.auxFlag, 1);
    EXPECT_NE(entries[1].where.find("in/manifest.json:6: field \"messages[1].file\""), std::string::npos)
        << entries[1].where;
}

struct BadCase {
    const char* name;
    const char* text;
    const char* want;  // the message must contain this
};

TEST(Manifest, BadManifestsNameFileLineAndField) {
    const BadCase cases[] = {
        {"a text where a flag belongs", "{\"messages\": [\n {\"file\": \"a.eml\",\n  \"spam\": \"yes\"}]}",
         "m.json:3: field \"messages[0].spam\": expected true or false"},
        {"a number as the last field, looked ahead past its line end",
         "{\"messages\": [{\"file\": \"a.eml\",\n \"listType\": 1.5\n}]}",
         "m.json:2: field \"messages[0].listType\": expected an integer"},
        {"an integer beyond int32", "{\"messages\": [{\"file\": \"a.eml\", \"matchKind\": 4294967296}]}",
         "m.json:1: field \"messages[0].matchKind\""},
        {"an integer beyond int64", "{\"messages\": [{\"file\": \"a.eml\", \"matchKind\": 18446744073709551616}]}",
         "m.json:1: field \"messages[0].matchKind\": expected an integer"},
        {"an integer beyond uint64", "{\"messages\": [{\"file\": \"a.eml\", \"listType\": 99999999999999999999999}]}",
         "m.json:1: field \"messages[0].listType\": expected an integer"},
        {"a null value", "{\"messages\": [{\"file\": \"a.eml\", \"spam\": null}]}",
         "m.json:1: field \"messages[0].spam\": expected true or false (or an integer: non-zero is spam), got null"},
        {"a null file", "{\"messages\": [{\"file\": null}]}", "m.json:1: field \"messages[0].file\": expected a path, got null"},
        {"defaults not an object", "{\"defaults\": [1],\n\"messages\": []}",
         "m.json:1: field \"defaults\": expected an object of classification fields"},
        {"defaults null", "{\"defaults\": null, \"messages\": []}",
         "m.json:1: field \"defaults\": expected an object of classification fields"},
        {"match text past its room", "{\"messages\": [\n\n{\"file\": \"a.eml\", \"matchText\": \"12345678\"}]}",
         "m.json:3: field \"messages[0].matchText\": \"12345678\" is 8 bytes; Korvane's record has room for 7"},
        {"inline list text past its room (time-out)",
         "{\"defaults\": {\"matchKind\": 3},\n\"messages\": [{\"file\": \"a.eml\",\n"
         "\"listText\": \"123456789012345678901234\"}]}",
         "m.json:3: field \"messages[0].listText\": \"123456789012345678901234\" is 24 bytes"},
        {"inline list text past its room (type 8, from the defaults)",
         "{\"defaults\": {\"listText\": \"123456789012345678901234\"},\n"
         "\"messages\": [{\"file\": \"a.eml\", \"listType\": 8}]}",
         "m.json:1: field \"defaults.listText\""},
        {"named list without a name", "{\"messages\": [{\"file\": \"a.eml\",\n\"listType\": 7}]}",
         "m.json:2: field \"messages[0].listType\": list type 7"},
        {"a bad entry after good ones", "{\"messages\": [\"a.eml\", \"b.eml\",\n{\"file\": \"c.eml\", \"listType\": 7}]}",
         "m.json:2: field \"messages[2].listType\": list type 7"},
        {"a bad address", "{\"messages\": [{\"file\": \"a.eml\", \"address\": \"192.0.2.300\"}]}",
         "field \"messages[0].address\": expected a dotted IPv4 address"},
        {"an unknown field, at its key's line", "{\"messages\": [{\"file\": \"a.eml\",\n\"lisType\": 3}]}",
         "m.json:2: field \"messages[0].lisType\": unknown field"},
        {"an unknown field in the defaults", "{\"defaults\": {\"spam\": true,\n \"colour\": 1},\"messages\": []}",
         "m.json:2: field \"defaults.colour\": unknown field"},
        {"an unknown top-level field", "{\n\"mesages\": []}", "m.json:2: field \"mesages\": unknown field"},
        {"an unknown field gets the nearest known one", "{\"messages\": [{\"file\": \"a.eml\", \"lisType\": 3}]}",
         "field \"messages[0].lisType\": unknown field; did you mean \"listType\"? (known: file, spam, "},
        {"... in the defaults too", "{\"defaults\": {\"Spam\": true}, \"messages\": []}",
         "field \"defaults.Spam\": unknown field; did you mean \"spam\"?"},
        {"... and at the top", "{\"mesages\": []}", "unknown field; did you mean \"messages\"? (known: defaults, messages)"},
        {"... but none that is far", "{\"messages\": [{\"file\": \"a.eml\", \"colour\": 1}]}",
         "field \"messages[0].colour\": unknown field (known: file, spam, "},
        {"a Windows path with single backslashes",
         "{\"messages\": [\n\"C:\\Mail\\a.eml\"]}",
         "forbidden character after backslash; last read: '\"C:\\\\M'; write \\\\ or / in a path "
         "(\"C:\\\\Mail\\\\a.eml\" or \"C:/Mail/a.eml\")"},
        {"a field given twice", "{\"messages\": [{\"file\": \"a.eml\",\n\"spam\": true,\n\"spam\": false}]}",
         "m.json:3: field \"messages[0].spam\": given twice"},
        {"an empty top-level name given twice", "{\"messages\": [], \"\": 1,\n\"\": 2}",
         "m.json:2: field \"\": given twice"},
        {"an empty name given twice, cut short", "{\"\":\"\",\"\"", "m.json:1: field \"\": given twice"},
        {"no messages", "{\"defaults\": {}}", "field \"messages\": missing"},
        {"messages not a list", "{\"messages\":\n {\"file\": \"a.eml\"}}", "m.json:2: field \"messages\": expected a list"},
        {"an entry without a file", "{\"messages\": [\n{\"spam\": true}]}",
         "m.json:2: field \"messages[0]\": missing \"file\""},
        {"a file that is not a text", "{\"messages\": [{\"file\": 7}]}", "field \"messages[0].file\": expected a path"},
        {"an entry that is a number", "{\"messages\": [1]}", "field \"messages[0]\": expected an object"},
        {"a syntax error, at its line", "{\"messages\": [\n{\"file\": \"a.eml\",}\n]}",
         "m.json:2: not valid JSON: syntax error"},
        {"not an object", "[\"a.eml\"]", "m.json:1: the manifest must be an object"},
        {"a NUL in a text", "{\"messages\": [{\"file\": \"a.eml\", \"user\": \"a\\u0000b\"}]}",
         "field \"messages[0].user\": a NUL byte"},
        {"control characters in a quoted value are shown escaped",
         "{\"messages\": [{\"file\": \"a.eml\", \"matchText\": \"\\u001b[2J\\u0007ab\\\\\"}]}",
         "\"\\x1B[2J\\x07ab\\\\\" is 8 bytes"},
        {"control characters in a field name are shown escaped",
         "{\"messages\": [{\"file\": \"a.eml\", \"sp\\u001bam\": 1}]}",
         "field \"messages[0].sp\\x1Bam\": unknown field"},
    };
    for (const BadCase& c : cases) {
        std::vector<ManifestEntry> entries;
        std::string error;
        EXPECT_FALSE(parseManifest("m.json", c.text, Classification{}, &entries, &error)) << c.name;
        EXPECT_NE(error.find(c.want), std::string::npos)
            << c.name << ": got \"" << error << "\", want it to contain \"" << c.want << "\"";
        EXPECT_TRUE(entries.empty()) << c.name << ": nothing is kept from a refused manifest";
    }
}

// Levels of lists around a value: "[[[...1...]]]".
std::string nested(size_t levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); }

TEST(Manifest, NestingDeeperThanTheBoundIsRefusedAtItsLine) {
    // The object, the defaults object and the spam field's lists: 2 + lists levels.
    const std::string head = "{\"messages\": [\"a.eml\"],\n\"defaults\": {\"spam\":\n";
    std::vector<ManifestEntry> entries;
    std::string error;
    // At the bound the nesting is read, and the value is what is wrong with it.
    EXPECT_FALSE(parseManifest("m.json", head + nested(kMaxManifestDepth - 2) + "}}", Classification{},
                              &entries, &error));
    EXPECT_NE(error.find("field \"defaults.spam\": expected true or false"), std::string::npos) << error;
    // One level more is refused before anything deeper is read, however deep it goes:
    // 20,000 levels (40 KB) cost no more than 65.
    for (size_t levels : {kMaxManifestDepth - 1, size_t(20000)}) {
        EXPECT_FALSE(parseManifest("m.json", head + nested(levels) + "}}", Classification{}, &entries, &error));
        EXPECT_EQ(error, "m.json:3: nested deeper than 64 levels (a manifest needs three: the object, "
                         "its list of messages, an entry)")
            << levels;
        EXPECT_TRUE(entries.empty());
    }
    // Brackets inside a text are not nesting.
    EXPECT_TRUE(parseManifest("m.json", "{\"messages\": [{\"file\": \"" + nested(100) + "\"}]}",
                              Classification{}, &entries, &error))
        << error;
}

TEST(Manifest, ALongManifestGivesEveryEntryItsLine) {
    std::string text = "{\"messages\": [\n";
    const size_t kEntries = 20000;
    for (size_t i = 0; i < kEntries; ++i)
        text += std::string(i ? "," : "") + "{\"file\": \"m" + std::to_string(i) + ".eml\", \"spam\": true}\n";
    text += "]}";
    std::vector<ManifestEntry> entries;
    std::string error;
    ASSERT_TRUE(parseManifest("m.json", text, Classification{}, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), kEntries);
    EXPECT_EQ(entries.back().where, "m.json:20001: field \"messages[19999].file\"");
    EXPECT_EQ(entries.back().path, "m19999.eml");
}

TEST(Manifest, IsReadThroughTheFileSystem) {
    tools::MemoryFileSystem fs;
    fs.addFile("C:\\in\\manifest.json", "{\"messages\": [\"a.eml\", {\"file\": \"\\u001b.eml\"}]}");
    std::vector<ManifestEntry> entries;
    std::string error;
    ASSERT_TRUE(loadManifest(fs, "C:\\in\\manifest.json", Classification{}, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "C:\\in\\a.eml");
    EXPECT_EQ(entries[1].path, "C:\\in\\\x1b.eml");
    EXPECT_EQ(entries[1].shown, "C:\\in\\\\x1B.eml") << "the manifest's text escaped, the folder not";
    EXPECT_FALSE(loadManifest(fs, "C:\\in\\none.json", Classification{}, &entries, &error));
    EXPECT_NE(error.find("C:\\in\\none.json"), std::string::npos) << error;
}

TEST(Manifest, OptionValuesAreReadAsTyped) {
    Classification c;
    std::string error;
    const struct {
        Field field;
        const char* text;
        bool ok;
    } cases[] = {
        {Field::listType, "7", true},   {Field::listType, "-1", true}, {Field::listType, "seven", false},
        {Field::spam, "false", true},   {Field::spam, "2", true},      {Field::spam, "yes", false},
        {Field::matchText, "1234567", true}, {Field::matchText, "12345678", false},
        {Field::address, "10.0.0.5", true},  {Field::address, "10.0.0", false},
        {Field::address, "10.0.0.05x", false},
    };
    for (const auto& row : cases) {
        bool ok = setField(c, row.field, rawFromOptionText(row.field, row.text), "option", &error);
        EXPECT_EQ(ok, row.ok) << row.text << ": " << error;
    }
    EXPECT_EQ(c.listType, -1);
    EXPECT_EQ(c.isSpam, 2);
}

}  // namespace
}  // namespace replay
}  // namespace brindlow
