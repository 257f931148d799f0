// Quoted-printable as mail writes it: a body (soft line breaks, white space that ends a
// line, escapes in either case, what is no escape kept) and a header's Q word ('_' a
// blank, a bad escape breaks the word); every text also cut into pieces of every size.
#include "common/text/quoted_printable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brindlow {
namespace tools {
namespace {

using Form = QuotedPrintableDecoder::Form;

// Lines joined by "\n" go in through take (in pieces of chunk bytes) and lineBreak.
bool decode(Form form, const std::string& text, size_t chunk, std::string* out) {
    QuotedPrintableDecoder d(form);
    bool ok = true;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (size_t i = 0; i < line.size(); i += chunk) ok = d.take(line.substr(i, chunk), out) && ok;
        if (end == std::string::npos) break;
        d.lineBreak(out);
        start = end + 1;
    }
    return d.finish(out) && ok;
}

struct QpCase {
    const char* what;
    Form form;
    std::string text;
    bool ok;
    std::string want;  // when ok
};

TEST(QuotedPrintable, DecodesBodiesAndWords) {
    const std::string blanks(QuotedPrintableDecoder::kMaxPendingSpace + 3, ' ');
    const QpCase cases[] = {
        {"escapes in either case", Form::body, "caf=E9 =3d =3D", true, "caf\xE9 = ="},
        {"a soft line break joins the lines", Form::body, "soft=\nly", true, "softly"},
        {"a soft line break after blanks", Form::body, "soft= \t\nly", true, "softly"},
        {"white space at a line's end dropped", Form::body, "equals   \nnext\t \n", true, "equals\nnext\n"},
        {"white space inside a line kept", Form::body, "a  \tb", true, "a  \tb"},
        {"what is no escape is kept", Form::body, "a=ZZb = c\nd=4\ne=\xC3\xA9", true, "a=ZZb = c\nd=4\ne=\xC3\xA9"},
        {"an escape cut by the end kept", Form::body, "end=4", true, "end=4"},
        {"a lone '=' at the end is a soft break", Form::body, "end=", true, "end"},
        {"'_' is itself in a body", Form::body, "a_b", true, "a_b"},
        {"a character split over soft line breaks", Form::body, "=E2=\n=82=\n=AC 5", true, "\xE2\x82\xAC 5"},
        {"blanks past what is held are let through", Form::body, "a" + blanks + "b", true, "a" + blanks + "b"},
        {"blanks past what is held at a line's end", Form::body, "a" + blanks + "\nb", true,
         "a" + std::string(QuotedPrintableDecoder::kMaxPendingSpace, ' ') + "\nb"},
        {"a word's escapes and blanks", Form::encodedWord, "Caf=C3=A9_au_lait", true, "Caf\xC3\xA9 au lait"},
        {"a word in small letters", Form::encodedWord, "caf=e9", true, "caf\xE9"},
        {"an empty word", Form::encodedWord, "", true, ""},
        {"a word's bad escape", Form::encodedWord, "a=ZZ", false, ""},
        {"a word's escape with one digit", Form::encodedWord, "a=4x", false, ""},
        {"a word's escape cut by its end", Form::encodedWord, "Caf=C", false, ""},
        {"a word's lone '=' at its end", Form::encodedWord, "a=", false, ""},
    };
    for (const QpCase& c : cases) {
        for (const size_t chunk : {size_t{1}, size_t{2}, size_t{3}, c.text.size() + 1}) {
            std::string out;
            EXPECT_EQ(decode(c.form, c.text, chunk, &out), c.ok) << c.what << ", pieces of " << chunk;
            if (c.ok) {
                EXPECT_EQ(out, c.want) << c.what << ", pieces of " << chunk;
            }
        }
    }
}

TEST(QuotedPrintable, HoldsAtMostItsBlanks) {
    QuotedPrintableDecoder d(Form::body);
    std::string out;
    d.take(std::string(100000, ' '), &out);
    EXPECT_LE(d.retainedBytes(), 2 * QuotedPrintableDecoder::kMaxPendingSpace);
    EXPECT_GE(out.size(), 100000 - QuotedPrintableDecoder::kMaxPendingSpace);
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
