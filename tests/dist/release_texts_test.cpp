// The texts that ship in the Windows zip. Their bytes must suit every Notepad (ASCII,
// CR LF, at most 78 columns), and the settings table of README.md and of README.txt
// must give each key's built-in value as the code sets it and its value in the shipped
// default_config.dat as the plug-in's own reader finds it there.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "support/fake_os.h"
#include "host/version.h"
#include "support/test_text.h"

namespace brindlow {
namespace {

using testing_support::caseName;
using testing_support::show;

std::string readSource(const std::string& relative) {
    const std::string path = std::string(BRINDLOW_SOURCE_DIR) + "/" + relative;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// ---- the bytes of a shipped text ----

constexpr size_t kMaxColumns = 78;

// The first thing that keeps bytes from being a plain Notepad text, or "" when none
// does: only printable ASCII between line ends, every line end CR LF, no line longer
// than kMaxColumns, and a CR LF at the very end.
std::string notepadFault(const std::string& bytes) {
    if (bytes.empty()) return "the file is empty";
    int line = 1;
    size_t column = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const std::string where = "line " + std::to_string(line) + ": ";
        if (c == '\r') {
            if (i + 1 == bytes.size() || bytes[i + 1] != '\n') return where + "a CR without LF";
            ++i;
            ++line;
            column = 0;
            continue;
        }
        if (c == '\n') return where + "an LF without CR";
        if (c < 0x20 || c > 0x7e) return where + "byte " + show(std::string(1, bytes[i]));
        if (++column > kMaxColumns) return where + "longer than 78 columns";
    }
    return column == 0 ? "" : "line " + std::to_string(line) + ": no CR LF at the end";
}

struct FaultCase {
    const char* name;
    const char* bytes;
    const char* fault;  // what notepadFault must say; "" for none
};

const FaultCase kFaultCases[] = {
    {"plain lines", "one\r\ntwo\r\n\r\n", ""},
    {"line of 78 columns", "1234567890123456789012345678901234567890123456789012345678901234567890"
                           "12345678\r\n", ""},
    {"line of 79 columns", "1234567890123456789012345678901234567890123456789012345678901234567890"
                           "123456789\r\n", "line 1: longer than 78 columns"},
    {"bare LF", "one\r\ntwo\nthree\r\n", "line 2: an LF without CR"},
    {"bare CR", "one\rtwo\r\n", "line 1: a CR without LF"},
    {"CR at the very end", "one\r\ntwo\r", "line 2: a CR without LF"},
    {"no line end at the end", "one\r\ntwo", "line 2: no CR LF at the end"},
    {"tab", "one\r\n\ttwo\r\n", "line 2: byte \"\\t\""},
    {"Latin-1 letter", "caf\xe9\r\n", "line 1: byte \"\\xe9\""},
    {"UTF-8 byte-order mark", "\xef\xbb\xbfone\r\n", "line 1: byte \"\\xef\""},
    {"Ctrl-Z", "one\r\n\x1a", "line 2: byte \"\\x1a\""},
    {"empty file", "", "the file is empty"},
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class NotepadFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(NotepadFault, IsFound) {
    EXPECT_EQ(notepadFault(GetParam().bytes), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(Table, NotepadFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return caseName(info.param.name); });

const char* const kShippedTexts[] = {
    "LICENSE.txt",
    "tools/dist/README.txt",
    "tools/dist/CHANGES.txt",
    "tools/dist/THIRD-PARTY-NOTICES.txt",
    "tools/dist/default_config.dat",
};

class ShippedText : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedText, IsPlainNotepadText) {
    EXPECT_EQ(notepadFault(readSource(GetParam())), "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Table, ShippedText, ::testing::ValuesIn(kShippedTexts),
                         [](const auto& info) { return caseName(info.param); });

TEST(ShippedChanges, NameThisVersion) {
    const std::string heading = "Version " BRINDLOW_VERSION_TEXT "\r\n";
    EXPECT_NE(readSource("tools/dist/CHANGES.txt").find(heading), std::string::npos)
        << "CHANGES.txt has no heading " << show(heading);
}

// ---- the settings tables ----

// One documented key: its kind and the two values the texts state.
struct DocumentedSetting {
    std::string kind;
    std::string builtIn;
    std::string shipped;
};

struct SettingsTable {
    bool found = false;
    std::map<std::string, DocumentedSetting> rows;
    std::vector<std::string> faults;  // rows that could not be read, keys named twice

    void add(const std::vector<std::string>& cells, const std::string& line) {
        if (cells.size() < 4) {
            faults.push_back("a row of fewer than four columns: " + show(line));
            return;
        }
        if (!rows.emplace(cells[0], DocumentedSetting{cells[1], cells[2], cells[3]}).second)
            faults.push_back(cells[0] + " has two rows");
    }
};

std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

std::string trimmed(const std::string& text, const char* drop) {
    const size_t first = text.find_first_not_of(drop);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(drop) - first + 1);
}

// README.txt: the header "Setting Kind Built-in default_config.dat", a rule of dashes,
// then one row of four words per key, up to the first empty line.
SettingsTable plainTable(const std::string& bytes) {
    const std::vector<std::string> header = {"Setting", "Kind", "Built-in", "default_config.dat"};
    const std::vector<std::string> lines = linesOf(bytes);
    SettingsTable table;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (words(lines[i]) != header) continue;
        table.found = true;
        for (size_t j = i + 2; j < lines.size() && !trimmed(lines[j], " ").empty(); ++j)
            table.add(words(lines[j]), lines[j]);
        break;
    }
    return table;
}

// README.md: the row "| Setting | Kind | Built-in | default_config.dat | ...", its
// separator row, then one row per key, the key in backticks, up to the first line
// that is not a table row.
SettingsTable markdownTable(const std::string& bytes) {
    const std::string header = "| Setting | Kind | Built-in | default_config.dat |";
    const std::vector<std::string> lines = linesOf(bytes);
    SettingsTable table;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(header, 0) != 0) continue;
        table.found = true;
        for (size_t j = i + 2; j < lines.size() && lines[j].rfind("|", 0) == 0; ++j) {
            std::vector<std::string> cells;
            std::istringstream row(lines[j].substr(1));
            for (std::string cell; std::getline(row, cell, '|');)
                cells.push_back(trimmed(cell, " `"));
            table.add(cells, lines[j]);
        }
        break;
    }
    return table;
}

std::string valueText(const SettingsKey& key, int32_t value) {
    if (key.kind == SettingsKind::width) return std::to_string(value);
    return value != 0 ? "on" : "off";
}

// The shipped file, read the way the plug-in reads it when a configuration's folder
// has no config.dat: beside the module, in text mode.
ConfigRecord shippedSettings() {
    FakeOs os;
    const std::string defaultPath = "C:\\plugins\\default_config.dat";  // beside os.moduleFile
    os.addFile(defaultPath, readSource("tools/dist/default_config.dat"));
    ConfigRecord record{};
    setDefaults(record);
    readSettingsFile(os, record, "C:\\cfg\\");
    EXPECT_NE(std::find(os.calls.begin(), os.calls.end(), "open r " + defaultPath), os.calls.end())
        << "default_config.dat was not read";
    for (const FakeOs::Box& box : os.boxes)
        ADD_FAILURE() << "default_config.dat draws a box: " << show(box.text);
    return record;
}

struct Document {
    const char* path;
    SettingsTable (*parse)(const std::string& bytes);
};

const Document kDocuments[] = {
    {"README.md", markdownTable},
    {"tools/dist/README.txt", plainTable},
};

void PrintTo(const Document& d, std::ostream* out) { *out << d.path; }

class SettingsDocument : public ::testing::TestWithParam<Document> {};

TEST_P(SettingsDocument, StatesEveryKeyAsTheCodeAndTheShippedFileHaveIt) {
    const SettingsTable table = GetParam().parse(readSource(GetParam().path));
    ASSERT_TRUE(table.found) << GetParam().path << " has no settings table";
    for (const std::string& fault : table.faults) ADD_FAILURE() << fault;

    ConfigRecord builtIn{};
    setDefaults(builtIn);
    const ConfigRecord shipped = shippedSettings();
    std::map<std::string, DocumentedSetting> notKeys = table.rows;
    for (int i = 0; i < kSettingsKeyCount; ++i) {
        const SettingsKey& key = kSettingsKeys[i];
        const auto row = table.rows.find(key.key);
        if (row == table.rows.end()) {
            ADD_FAILURE() << key.key << " is not in the table";
            continue;
        }
        notKeys.erase(key.key);
        EXPECT_EQ(row->second.kind, key.kind == SettingsKind::flag ? "flag" : "width") << key.key;
        EXPECT_EQ(row->second.builtIn, valueText(key, builtIn.*(key.field))) << key.key;
        EXPECT_EQ(row->second.shipped, valueText(key, shipped.*(key.field))) << key.key;
    }
    for (const auto& row : notKeys) ADD_FAILURE() << row.first << " is not a settings key";
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsDocument, ::testing::ValuesIn(kDocuments),
                         [](const auto& info) { return caseName(info.param.path); });

}  // namespace
}  // namespace brindlow
