// Base64 as the two places of mail write it: a header's B word, where padding ends the
// text, and a body, where white space and line ends come between the characters and
// parts encoded one after another follow each other. Rows at every place padding may
// and may not stand.
#include "common/text/base64.h"

#include <string>

#include <gtest/gtest.h>

namespace brindlow {
namespace tools {
namespace {

using Form = Base64Decoder::Form;

struct Base64Case {
    const char* what;
    Form form;
    std::string text;
    bool ok;
    std::string bytes;  // when ok
    int brokenAt;       // when not: the character that breaks it, or -1 for the end
};

// Feeds text character by character, as both callers do.
bool decode(Form form, const std::string& text, std::string* bytes, int* brokenAt) {
    Base64Decoder d(form);
    for (size_t i = 0; i < text.size(); ++i) {
        if (!d.take(text[i], bytes)) {
            *brokenAt = static_cast<int>(i);
            EXPECT_FALSE(d.take('A', bytes)) << "taken after the break";
            EXPECT_FALSE(d.finish(bytes)) << "finished after the break";
            return false;
        }
    }
    *brokenAt = -1;
    const bool ok = d.finish(bytes);
    EXPECT_EQ(d.broken(), !ok);
    return ok;
}

TEST(Base64, DecodesWhatEncodersWriteAndRefusesTheRest) {
    const Base64Case cases[] = {
        {"empty", Form::encodedWord, "", true, "", 0},
        {"whole quanta", Form::encodedWord, "QUJD", true, "ABC", 0},
        {"one byte, padded", Form::encodedWord, "Q2Fmw6k=", true, "Caf\xC3\xA9", 0},
        {"two pads", Form::encodedWord, "QQ==", true, "A", 0},
        {"every byte value survives", Form::encodedWord, "AP+A/w==", true, std::string("\0\xFF\x80\xFF", 4), 0},
        {"missing padding forgiven", Form::encodedWord, "QUI", true, "AB", 0},
        {"two characters without padding", Form::encodedWord, "QQ", true, "A", 0},
        {"a single character is no byte", Form::encodedWord, "QUJDR", false, "", -1},
        {"a word's padding short of its quantum", Form::encodedWord, "QQ=", false, "", -1},
        {"padding first", Form::encodedWord, "=", false, "", 0},
        {"padding after one character", Form::encodedWord, "Q===", false, "", 1},
        {"a third pad", Form::encodedWord, "QQ===", false, "", 4},
        {"padding after a whole quantum", Form::encodedWord, "QUJD=", false, "", 4},
        {"a word goes on after its padding", Form::encodedWord, "QQ==QQ==", false, "", 4},
        {"data after a pad in a quantum", Form::encodedWord, "QQ=A", false, "", 3},
        {"not base64", Form::encodedWord, "!!!!", false, "", 0},
        {"a body goes on after padding", Form::body, "SGk=SGk=", true, "HiHi", 0},
        {"a body's white space between characters", Form::body, " SG\tVs\rbG\n8s\f\vIQ== ", true, "Hello,!", 0},
        {"a body's padding short of its quantum is forgiven", Form::body, "QQ=", true, "A", 0},
        {"a body's single character at the end", Form::body, "SGVsbG8sIQ==Q", false, "", -1},
        {"a stray character in a body", Form::body, "SGVsbG8s IHdvc!mxk", false, "", 14},
        {"data after a pad in a body's quantum", Form::body, "SG=x", false, "", 3},
        {"padding too early in a body", Form::body, "SGk=S===", false, "", 5},
    };
    for (const Base64Case& c : cases) {
        std::string bytes;
        int brokenAt = 0;
        const bool ok = decode(c.form, c.text, &bytes, &brokenAt);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.what;
        } else {
            EXPECT_EQ(brokenAt, c.brokenAt) << c.what;
        }
    }
}

TEST(Base64, HeldCountsTheQuantumInHand) {
    Base64Decoder d(Form::body);
    std::string bytes;
    EXPECT_EQ(d.held(), 0);
    d.take('Q', &bytes);
    d.take(' ', &bytes);
    EXPECT_EQ(d.held(), 1);
    d.take('U', &bytes);
    d.take('J', &bytes);
    EXPECT_EQ(d.held(), 3);
    d.take('D', &bytes);
    EXPECT_EQ(d.held(), 0);
    EXPECT_EQ(bytes, "ABC");
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
