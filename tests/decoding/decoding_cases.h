// The same words in the same charset as a Subject (Q and B words, and B words that cut
// a character in two), as a From's display name, and as a text/plain part (8bit,
// quoted-printable, base64): the list (the store's header decoding, which search, the
// table and the CSV show) and the preview (the report's MIME reader) must read them
// alike. Shared by the native test, through the tools' stand-in for the platform's
// charsets, and its small Wine version, through the real code pages.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "common/text/charsets.h"
#include "report/mime/preview.h"
#include "store/report.h"
#include "store/text.h"

namespace brindlow {
namespace decoding_test {

struct Wording {
    const char* what;
    const char* charset;  // as the message names it
    std::string bytes;    // the words in that charset
    std::string utf8;     // what a person is to read
};

inline std::ostream& operator<<(std::ostream& os, const Wording& w) { return os << w.what; }

// A test's name from its row.
inline std::string rowName(const ::testing::TestParamInfo<Wording>& info) {
    std::string name = info.param.what;
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
    return name;
}

inline std::string base64(const std::string& bytes) {
    std::string out;
    store::appendBase64(out, bytes);
    return out;
}

// Every byte but letters and digits escaped; in a word, a blank as '_'.
inline std::string quoted(const std::string& bytes, bool word) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) {
            out += c;
        } else if (b == ' ' && word) {
            out += '_';
        } else {
            out += '=';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

inline std::string wordOf(const std::string& charset, char encoding, const std::string& bytes) {
    return "=?" + charset + "?" + encoding + "?" + (encoding == 'Q' ? quoted(bytes, true) : base64(bytes)) + "?=";
}

// What the list and the preview make of one wording.
struct Readings {
    std::string subjectQ, subjectB, subjectSplit;  // decodeHeaderText
    std::string fromText;                          // decodeFromText: the name, then the address
    std::string fromName;                          // splitFrom, as the report's list shows it
    std::string preview[3];                        // 8bit, quoted-printable, base64
    std::string previewNote[3];
};

inline Readings readAll(const Wording& w, const tools::Charsets& charsets) {
    Readings r;
    store::decodeHeaderText(wordOf(w.charset, 'Q', w.bytes), charsets, &r.subjectQ);
    store::decodeHeaderText("Re: " + wordOf(w.charset, 'B', w.bytes), charsets, &r.subjectB);
    // Cut in the middle, inside a character of a multi-byte charset.
    const size_t half = w.bytes.size() / 2;
    store::decodeHeaderText(wordOf(w.charset, 'B', w.bytes.substr(0, half)) + " " +
                                wordOf(w.charset, 'b', w.bytes.substr(half)),
                            charsets, &r.subjectSplit);
    const std::string from = wordOf(w.charset, 'Q', w.bytes) + " <sender@example.org>";
    store::decodeFromText(from, charsets, &r.fromText);
    std::string address;
    store::splitFrom(from, charsets, &r.fromName, &address);
    const char* transfers[] = {"8bit", "quoted-printable", "base64"};
    const std::string bodies[] = {w.bytes, quoted(w.bytes, false), base64(w.bytes)};
    for (int k = 0; k < 3; ++k) {
        const std::string copy = std::string("From: sender@example.org\r\nMIME-Version: 1.0\r\n") +
                                 "Content-Type: text/plain; charset=\"" + w.charset + "\"\r\n" +
                                 "Content-Transfer-Encoding: " + transfers[k] + "\r\n\r\n" + bodies[k] + "\r\n";
        report::MimePreviewer previewer(&charsets);
        previewer.feed(copy);
        const report::Preview p = previewer.finish();
        r.preview[k] = p.text;
        r.previewNote[k] = p.note;
    }
    return r;
}

inline void expectAgreement(const Wording& w, const Readings& r) {
    EXPECT_EQ(r.subjectQ, w.utf8) << "Subject in a Q word";
    EXPECT_EQ(r.subjectB, "Re: " + w.utf8) << "Subject in a B word";
    EXPECT_EQ(r.subjectSplit, w.utf8) << "Subject in two B words";
    EXPECT_EQ(r.fromText, w.utf8 + " <sender@example.org>") << "the full From";
    EXPECT_EQ(r.fromName, w.utf8) << "the From's name on the report's list";
    const char* transfers[] = {"8bit", "quoted-printable", "base64"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.preview[k], w.utf8) << "preview of a " << transfers[k] << " part";
        EXPECT_EQ(r.previewNote[k].find("unknown"), std::string::npos) << r.previewNote[k];
    }
}

}  // namespace decoding_test
}  // namespace brindlow
