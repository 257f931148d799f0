// The list and the preview read the same words the same way: for every charset the
// portable code decodes itself and every one the tools' stand-in converts for the
// platform, under several of its names, as Subject, From and text part.
#include <string>

#include <gtest/gtest.h>

#include "common/text/fake_charsets.h"
#include "decoding/decoding_cases.h"

namespace brindlow {
namespace decoding_test {
namespace {

const std::string kCafe = "Caf\xC3\xA9 au lait \xE2\x82\xAC";
const std::string kPrivet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80";  // Привет, мир

const Wording kWordings[] = {
    {"UTF-8", "utf-8", kCafe, kCafe},
    {"UTF-8 by another name", "UTF8", kCafe, kCafe},
    {"US-ASCII", "us-ascii", "Plain words", "Plain words"},
    {"US-ASCII by its registry name", "ANSI_X3.4-1968", "Plain words", "Plain words"},
    {"ISO-8859-1", "iso-8859-1", "caf\xE9 cr\xE8me", "caf\xC3\xA9 cr\xC3\xA8me"},
    {"ISO-8859-1 by its registry name", "ISO_8859-1:1987", "caf\xE9", "caf\xC3\xA9"},
    {"Latin-1 that holds windows-1252's quotes", "latin1", "\x93ok\x94", "\xE2\x80\x9Cok\xE2\x80\x9D"},
    {"windows-1252", "windows-1252", "\x80 5, \x96 dash", "\xE2\x82\xAC 5, \xE2\x80\x93 dash"},
    {"windows-1252 by its code page", "cp1252", "\x80 5", "\xE2\x82\xAC 5"},
    {"ISO-8859-15", "iso-8859-15", "\xA4 \xA6", "\xE2\x82\xAC \xC5\xA0"},
    {"ISO-8859-15 by another name", "Latin-9", "\xA4", "\xE2\x82\xAC"},
    {"KOI8-R", "koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2", kPrivet},
    {"KOI8-R by its registry alias", "csKOI8R", "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2", kPrivet},
    {"windows-1251", "windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0", kPrivet},
    {"windows-1251 by its code page", "x-cp1251", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0", kPrivet},
    {"ISO-8859-5", "iso-8859-5", "\xBF\xE0\xD8\xD2\xD5\xE2, \xDC\xD8\xE0", kPrivet},
    {"ISO-8859-5 by its registry names", "ISO_8859-5:1988", "\xBF\xE0\xD8\xD2\xD5\xE2", kPrivet.substr(0, 12)},
    {"ISO-8859-5, the shortest", "cyrillic", "\xBF\xE0\xD8\xD2\xD5\xE2", kPrivet.substr(0, 12)},
};

class ListAndPreview : public ::testing::TestWithParam<Wording> {};

TEST_P(ListAndPreview, ReadTheSameWordsAlike) {
    const tools::FakeCharsets charsets;
    expectAgreement(GetParam(), readAll(GetParam(), charsets));
}

INSTANTIATE_TEST_SUITE_P(Charsets, ListAndPreview, ::testing::ValuesIn(kWordings), rowName);

// A charset that neither side decodes is left alone by both: the list shows the word as
// stored, the preview says the charset is unknown.
TEST(ListAndPreview, AnUnknownCharsetIsUnknownToBoth) {
    const tools::FakeCharsets charsets;
    const Wording w{"unknown", "x-unheard-of", "abc", "abc"};
    const Readings r = readAll(w, charsets);
    EXPECT_EQ(r.subjectQ, wordOf("x-unheard-of", 'Q', "abc"));
    for (const std::string& note : r.previewNote) EXPECT_NE(note.find("charset x-unheard-of unknown"), std::string::npos);
    EXPECT_TRUE(charsets.calls.empty());
}

}  // namespace
}  // namespace decoding_test
}  // namespace brindlow
