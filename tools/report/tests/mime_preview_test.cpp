// The start of a copy's text: which part is chosen, how it is decoded, what is escaped,
// and the bounds, on messages as mail programs write them and as attackers might. Every
// message of the table is also fed cut into small chunks (down to single bytes), and
// must give the same preview.
#include "report/mime/preview.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/memory_file_system.h"
#include "common/text/fake_charsets.h"
#include "common/text/utf8.h"
#include "report/mime/text.h"

namespace brindlow {
namespace report {
namespace {

// ---- helpers ------------------------------------------------------------------------

std::string crlf(const std::string& lf) {
    std::string out;
    for (const char c : lf) {
        // A CR already in the input stays, so text that holds CR LF would come out as CR CR LF.
        // The helper is for copies written with bare LF.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Encodes three bytes at a time into four characters and breaks the line once lineLength is
// reached. The check comes after a whole group, so a length that is no multiple of four is rounded
// up: 76 gives 57 bytes to a line, 20 gives 15. Empty input gives an empty string.
std::string base64(const std::string& bytes, size_t lineLength = 76) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t column = 0;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte such as 0xE9 would turn negative and fill
        // the upper bits. "Hi" packs to 0x486900, whose sextets 18, 6, 36 spell "SGk", and the
        // missing third byte becomes "=".
        uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        // A group of one byte ends in "==", a group of two in "=". The sextet in the middle is
        // still written when its low bits are just the zeros of n.
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
        column += 4;
        if (column >= lineLength) {
            out += '\n';
            column = 0;
        }
    }
    // A full last line already got its break in the loop, so this one is for a line left partly
    // filled. Without the check a blank line could follow the data.
    if (column > 0) out += '\n';
    return out;
}

using tools::FakeCharsets;
using tools::OnInvalid;

// Feeds the copy in steps of chunk bytes until it ends or the previewer has enough, then returns
// the finished preview. chunk must be above zero, or the loop would not move on. substr shortens
// the last piece by itself. A null charsets leaves the previewer with the charsets it knows on its
// own.
Preview previewOf(const std::string& copy, size_t chunk, const tools::Charsets* charsets = nullptr) {
    MimePreviewer p(charsets);
    for (size_t i = 0; i < copy.size() && p.wantsMore(); i += chunk) p.feed(std::string_view(copy).substr(i, chunk));
    return p.finish();
}

// The step is one longer than the copy, so the whole copy goes in with a single feed; an empty
// copy is finished without any feed. A number as second argument picks the overload above, a
// pointer this one.
Preview previewOf(const std::string& copy, const tools::Charsets* charsets = nullptr) {
    return previewOf(copy, copy.size() + 1, charsets);
}

// The preview's cap counts characters, not bytes: e acute with a line break is three bytes but two
// characters.
size_t codePoints(const std::string& s) { return tools::utf8Length(s); }

// A multipart body from its parts (each its headers, a blank line and its body).
std::string multipart(const std::string& boundary, const std::vector<std::string>& parts,
                      const std::string& preamble = "", const std::string& epilogue = "") {
    // With boundary "b" and the single part "x" this gives "--b\nx\n--b--\n". The line end added
    // after a part belongs to the boundary line that follows, not to the part. A preamble has to
    // bring its own line end, or the first boundary would not start a line.
    std::string out = preamble;
    for (const std::string& part : parts) out += "--" + boundary + "\n" + part + "\n";
    return out + "--" + boundary + "--\n" + epilogue;
}

// The two greetings differ in their words, so the text of a preview tells which of the parts was
// chosen.
const std::string kPlainHello = "Content-Type: text/plain; charset=us-ascii\n\nHello from the plain part.\n";
const std::string kHtmlHello = "Content-Type: text/html; charset=utf-8\n\n<p>Hello from the <b>HTML</b> part.</p>\n";

// ---- the table ------------------------------------------------------------------------

struct Case {
    // Names the row in test output, through the operator<< below.
    const char* what;
    // The message as fed, with LF line ends; the test makes the CR LF form from it.
    std::string copy;
    std::string text;
    // Compared as a whole, so a remark too many fails as well as one missing. The expected cut
    // flag is also derived from it: a note that holds "cut at" means a cut preview.
    std::string note;
    PreviewKind kind;
    bool crlfToo = true;  // also as CR LF (offsets in the note differ)
};

// GoogleTest prints a row through this operator when a test fails; without it the row would appear
// as a dump of its bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.what; }

std::vector<Case> cases() {
    std::vector<Case> t;
    // Plain text and its line ends.
    t.push_back({"no Content-Type: text/plain us-ascii",
                 "From: a@example.com\nSubject: hi\n\nHello,\nworld.\n", "Hello,\nworld.", "text/plain, us-ascii",
                 PreviewKind::plain});
    // The blanks before "indented" stay, since indentation can carry meaning in plain text; those
    // at the end of a line go. The four blank lines in the middle shrink to one.
    t.push_back({"blank lines at the start and end go, runs of them become one, trailing blanks go",
                 "Subject: x\n\n\n\n  indented   \n\n\n\n\nlast\t \n\n\n", "  indented\n\nlast", "text/plain, us-ascii",
                 PreviewKind::plain});
    // In the CR LF pass this copy holds a lone CR beside real CR LF line ends, so the two have to
    // be told apart.
    t.push_back({"a lone CR is dropped", "Subject: x\n\none\rtwo\n", "onetwo", "text/plain, us-ascii", PreviewKind::plain});
    // The line that ends the header block is itself text: it has no colon, so it must be handed on
    // to the body and not be lost.
    t.push_back({"headers without their blank line: the body starts at the first non-header line",
                 "Content-Type: text/plain\nThis line is no header\nand this neither\n",
                 "This line is no header\nand this neither", "text/plain, us-ascii", PreviewKind::plain});
    // This line has no colon after From, so by the rule of the row above it would end the headers
    // at once and turn the Content-Type into body text.
    t.push_back({"an mbox From line before the headers", "From someone@example.com Mon Jan  1 00:00:00 2024\n"
                 "Content-Type: text/plain; charset=utf-8\n\nbody\n", "body", "text/plain, utf-8", PreviewKind::plain});
    // The line that starts with a tab continues the Content-Type, and the quotes are not part of
    // the charset's name. The note gives type, encoding and charset in lower case, however the
    // message wrote them.
    t.push_back({"folded header, names and values in any case",
                 "content-TYPE: TEXT/PLAIN;\n\tCHARSET=\"ISO-8859-1\"\nCONTENT-transfer-ENCODING: Quoted-Printable\n\n"
                 "caf=E9\n", "caf\xC3\xA9", "text/plain, quoted-printable, iso-8859-1", PreviewKind::plain});
    t.push_back({"the first Content-Type wins", "Content-Type: text/plain\nContent-Type: text/html\n\n<b>x</b>\n",
                 "<b>x</b>", "text/plain, us-ascii", PreviewKind::plain});
    // charset* counts as a different parameter from charset, so the note still names us-ascii.
    t.push_back({"RFC 2231 charset* is not read (the default stays)",
                 "Content-Type: text/plain; charset*=utf-8''%E2%82%AC; format=flowed\n\nplain\n", "plain",
                 "text/plain, us-ascii", PreviewKind::plain});
    // One comment stands before the semicolon and one after it. If either were taken for part of
    // the value, the type or the charset would be missed.
    t.push_back({"a comment in the field value", "Content-Type: text/plain (the text) ; (here) charset=utf-8\n\nok\n",
                 "ok", "text/plain, utf-8", PreviewKind::plain});
    // The value ends inside an open comment, on a backslash with no character left to quote.
    // Reading has to stop at the end of the value and keep the charset found before it. The
    // escaped quote in x must not end that string early either.
    t.push_back({"a comment cut short by a backslash",
                 "Content-Type: text/plain; charset=utf-8; x=\"a\\\"\" ;(c\\\n\n\xC3\xA9\n", "\xC3\xA9",
                 "text/plain, utf-8", PreviewKind::plain});
    // There is no slash, hence no type and subtype, and the default applies as if the field were
    // absent.
    t.push_back({"a Content-Type that cannot be read is text/plain",
                 "Content-Type: garbage\n\nstill text\n", "still text", "text/plain, us-ascii", PreviewKind::plain});

    // Quoted-printable.
    t.push_back({"quoted-printable: soft line breaks, =XX, lower-case hex, trailing blanks",
                 "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
                 "Caf=E9 au lait, soft=\nly broken, =3D equals   \n=3d lower\nsoft with blanks= \t\nend=\n",
                 "Caf\xC3\xA9 au lait, softly broken, = equals\n= lower\nsoft with blanksend",
                 "text/plain, quoted-printable, iso-8859-1", PreviewKind::plain});
    // An escape needs two hex digits: "=ZZ" has none and "d=4" has one before the line ends. "= c"
    // is no soft line break, because something follows the blank. The UTF-8 character is shown
    // although the charset is us-ascii.
    t.push_back({"quoted-printable: what is no escape stays as it is",
                 "Content-Transfer-Encoding: quoted-printable\n\na=ZZb = c\nd=4\ne=\xC3\xA9\n",
                 "a=ZZb = c\nd=4\ne=\xC3\xA9", "text/plain, quoted-printable, us-ascii", PreviewKind::plain});
    // The three bytes E2 82 AC lie on three lines. The soft breaks have to be taken out before the
    // charset is decoded, or the euro sign would be shown as three broken bytes.
    t.push_back({"quoted-printable: a UTF-8 character split over soft line breaks",
                 "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
                 "=E2=\n=82=\n=AC 5\n", "\xE2\x82\xAC 5", "text/plain, quoted-printable, utf-8", PreviewKind::plain});

    // Base64.
    t.push_back({"base64 over several lines",
                 "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" +
                     base64("Hello, base64 world!\nA second line, long enough to wrap the encoded text twice.\n", 20),
                 "Hello, base64 world!\nA second line, long enough to wrap the encoded text twice.",
                 "text/plain, base64, utf-8", PreviewKind::plain});
    // The last group is "bG8", three characters that carry two whole bytes, "lo". Nothing is lost,
    // so the note has no complaint.
    t.push_back({"base64 without its padding is forgiven",
                 "Content-Transfer-Encoding: base64\n\nSGVsbG8\n", "Hello", "text/plain, base64, us-ascii",
                 PreviewKind::plain});
    {
        // SGVs, bG8s and IHdv give "Hel", "lo," and " wo". The c after them holds six bits, less
        // than a byte, so the stray character leaves "Hello, wo".
        const std::string copy = "Content-Transfer-Encoding: base64\n\nSGVsbG8s\nIHdvc!mxkIQ==\n";
        // The note's offset counts from zero in the copy as fed. As CR LF the three line ends
        // before the stray character would push it on by three, hence crlfToo is false here and in
        // the rows below.
        t.push_back({"base64 broken by a stray character: what came before is shown", copy, "Hello, wo",
                     "text/plain, base64, us-ascii; the text part is base64 and broken at byte " +
                         std::to_string(copy.find('!')) + " of the copy",
                     PreviewKind::plain, false});
        // "SGk=" is a complete group and data may go on after it. In "S===" the padding comes
        // after one character where a group needs two, so the break is at the first "=" of that
        // group, one past the S.
        const std::string padding = "Content-Transfer-Encoding: base64\n\nSGk=\nS===\n";
        t.push_back({"base64 broken by padding too early", padding, "Hi",
                     "text/plain, base64, us-ascii; the text part is base64 and broken at byte " +
                         std::to_string(padding.find("S===") + 1) + " of the copy",
                     PreviewKind::plain, false});
        // After "SG=" the group can only be completed by another "=", so the break is at the x.
        // The group never completes and gives no byte, not even the "H" that "SG" holds; with no
        // text to show, the note leaves out type, encoding and charset.
        const std::string after = "Content-Transfer-Encoding: base64\n\nSG=x\n";
        t.push_back({"base64 broken by data after the padding in a quantum", after, "",
                     "the text part is base64 and broken at byte " + std::to_string(after.find("=x") + 1) +
                         " of the copy", PreviewKind::none, false});
        // "IQ==" gives the "!" and ends its group, then a Q stands alone. Its six bits make no
        // byte, which shows only when the part ends, so the note points at the Q itself. rfind is
        // needed because "IQ==" has a Q as well.
        const std::string lone = "Content-Transfer-Encoding: base64\n\nSGVsbG8sIQ==\nQ\n";
        t.push_back({"base64 that ends in a single character", lone, "Hello,!",
                     "text/plain, base64, us-ascii; the text part is base64 and broken at byte " +
                         std::to_string(lone.rfind('Q')) + " of the copy",
                     PreviewKind::plain, false});
    }

    // The bad characters lie ten encoded letters past the cap. They must not be reported even when
    // they arrive in the same chunk as the text, or the note would depend on how the copy was cut.
    t.push_back({"base64 cut at the cap before it breaks: the cut is all there is to say",
                 "Content-Transfer-Encoding: base64\n\n" + base64(std::string(kPreviewCharacters + 10, 'a')) + "!!\n",
                 std::string(kPreviewCharacters, 'a'), "text/plain, base64, us-ascii; cut at 2,000 characters",
                 PreviewKind::plain});

    // Choosing the part.
    t.push_back({"multipart/alternative: text/plain first",
                 "Content-Type: multipart/alternative; boundary=\"alt\"\n\n" + multipart("alt", {kPlainHello, kHtmlHello}),
                 "Hello from the plain part.", "text/plain, us-ascii", PreviewKind::plain});
    // The text/html cannot be taken as soon as it is read: inside an alternative it is held back
    // until the text/plain has had its chance.
    t.push_back({"multipart/alternative: text/plain preferred even after text/html",
                 "Content-Type: multipart/alternative; boundary=alt\n\n" + multipart("alt", {kHtmlHello, kPlainHello}),
                 "Hello from the plain part.", "text/plain, us-ascii", PreviewKind::plain});
    // White space alone counts as empty, so the text/plain does not displace the text/html held
    // from before it.
    t.push_back({"multipart/alternative: an empty text/plain leaves the text/html",
                 "Content-Type: multipart/alternative; boundary=alt\n\n" +
                     multipart("alt", {kHtmlHello, "Content-Type: text/plain\n\n \n\n"}),
                 "Hello from the HTML part.", "text/html shown as text, utf-8", PreviewKind::html});
    // A heading and a paragraph are set apart by a blank line, a br gives a single line break.
    t.push_back({"text/html alone", "Content-Type: text/html\n\n<html><body><h1>Title</h1><p>One<br>two</p></body></html>\n",
                 "Title\n\nOne\ntwo", "text/html shown as text, us-ascii", PreviewKind::html});
    // The same two parts as in the alternative above, but here their order decides and the
    // text/plain after the first text is not preferred.
    t.push_back({"multipart/mixed: text/html first outside an alternative is the text",
                 "Content-Type: multipart/mixed; boundary=m\n\n" + multipart("m", {kHtmlHello, kPlainHello}),
                 "Hello from the HTML part.", "text/html shown as text, utf-8", PreviewKind::html});
    // The attached notes are text/plain and come before the message's text, yet they are passed
    // over for their Content-Disposition. The choice then goes on inside the inner alternative.
    t.push_back({"nested multipart/mixed with an attachment first",
                 "Content-Type: multipart/mixed; boundary=outer\n\n" +
                     multipart("outer",
                               {"Content-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n"
                                "Content-Disposition: attachment; filename=a.pdf\n\n" + base64(std::string(300, '\x01')),
                                "Content-Type: text/plain; name=notes.txt\nContent-Disposition: attachment\n\nattached notes\n",
                                "Content-Type: multipart/alternative; boundary=\"inner\"\n\n" +
                                    multipart("inner", {kPlainHello, kHtmlHello})},
                               "This is a multi-part message in MIME format.\n"),
                 "Hello from the plain part.", "text/plain, us-ascii", PreviewKind::plain});
    // The one part is an image, so any text in the preview would have come from outside the parts.
    t.push_back({"preamble and epilogue are not text",
                 "Content-Type: multipart/mixed; boundary=b\n\n" +
                     multipart("b", {"Content-Type: image/png\n\nxx"}, "preamble text\n", "epilogue text\n"),
                 "", "no text part", PreviewKind::none});
    // A boundary line may have blanks after it, but nothing else except the closing "--". "--bb"
    // and "--b x" therefore stay in the text, and the epilogue after "--b--  " does not.
    t.push_back({"boundary lines with trailing blanks; a body line that only begins like one",
                 "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b \t\nContent-Type: text/plain\n\n"
                 "--bb is not it\n--b x neither\n--b--  \nepilogue\n",
                 "--bb is not it\n--b x neither", "text/plain, us-ascii", PreviewKind::plain});
    // The unquoted boundary contains "=" and "?", which must not end the value. In the quoted one
    // the parentheses and the blank belong to the boundary and start no comment.
    t.push_back({"boundaries with odd characters, quoted and not",
                 "Content-Type: multipart/mixed; boundary==_Part_1=?x\n\n" +
                     multipart("=_Part_1=?x", {"Content-Type: multipart/alternative; boundary=\"(a b)+,./:?\"\n\n" +
                                                  multipart("(a b)+,./:?", {kPlainHello})}),
                 "Hello from the plain part.", "text/plain, us-ascii", PreviewKind::plain});
    // The outer boundary line closes the inner alternative, and that decides its held text/html.
    // The text/plain after it is a later part of a multipart/mixed and comes too late.
    t.push_back({"an outer boundary ends an inner multipart that never closes",
                 "Content-Type: multipart/mixed; boundary=outer\n\n--outer\n"
                 "Content-Type: multipart/alternative; boundary=inner\n\n--inner\n" + kHtmlHello +
                     "--outer\nContent-Type: text/plain\n\nlater plain\n--outer--\n",
                 "Hello from the HTML part.", "text/html shown as text, utf-8", PreviewKind::html});
    // Without a boundary the body cannot be split, and it is not shown as text instead. The note
    // gives the reason next to the result.
    t.push_back({"a multipart without a boundary",
                 "Content-Type: multipart/mixed\n\n--x\nContent-Type: text/plain\n\nhidden\n--x--\n", "",
                 "no text part; a multipart part without a usable boundary", PreviewKind::none});
    t.push_back({"RFC 2231 boundary* is not read",
                 "Content-Type: multipart/mixed; boundary*0=\"a\"\n\n--a\n\nhidden\n--a--\n", "",
                 "no text part; a multipart part without a usable boundary", PreviewKind::none});
    // Being of type text is not enough: text/calendar is no candidate, as the parts shown are
    // text/plain and text/html.
    t.push_back({"no text part at all",
                 "Content-Type: multipart/mixed; boundary=b\n\n" +
                     multipart("b", {"Content-Type: application/octet-stream\n\n\x01\x02",
                                     "Content-Type: text/calendar\n\nBEGIN:VCALENDAR"}),
                 "", "no text part", PreviewKind::none});
    // A different note from "no text part": there was one, but it held just white space.
    t.push_back({"an empty text part and nothing else",
                 "Content-Type: text/plain\n\n\n \n", "", "the text part is empty", PreviewKind::none});
    // An empty part does not settle the choice; the search goes on to the next one.
    t.push_back({"an empty text part, then one with text",
                 "Content-Type: multipart/mixed; boundary=b\n\n" +
                     multipart("b", {"Content-Type: text/plain\n\n", "Content-Type: text/plain\n\nsecond\n"}),
                 "second", "text/plain, us-ascii", PreviewKind::plain});

    // Messages inside messages.
    t.push_back({"message/rfc822: the text of the message inside",
                 "Content-Type: multipart/mixed; boundary=m\n\n" +
                     multipart("m", {"Content-Type: message/rfc822\n\nFrom: inner@example.com\nSubject: inner\n"
                                     "Content-Type: multipart/alternative; boundary=i\n\n" +
                                     multipart("i", {kHtmlHello, kPlainHello})}),
                 "Hello from the plain part.", "text/plain, us-ascii", PreviewKind::plain});
    // The parts are taken in order, so the message's own text settles the preview before the
    // attached message is reached.
    t.push_back({"message/rfc822 after the message's own text: its own text",
                 "Content-Type: multipart/mixed; boundary=m\n\n" +
                     multipart("m", {"Content-Type: text/plain\n\nSee the attached message.\n",
                                     "Content-Type: message/rfc822\n\nSubject: inner\n\ninner text\n"}),
                 "See the attached message.", "text/plain, us-ascii", PreviewKind::plain});
    // The part begins with a blank line, so it has no headers of its own, and in a digest the
    // default type is then message/rfc822. Taken as text/plain, the preview would start with the
    // Subject line.
    t.push_back({"multipart/digest: parts are messages unless they say otherwise",
                 "Content-Type: multipart/digest; boundary=d\n\n" +
                     multipart("d", {"\nSubject: first\nContent-Type: text/plain\n\ndigest entry\n"}),
                 "digest entry", "text/plain, us-ascii", PreviewKind::plain});

    // Charsets.
    t.push_back({"latin-1 e acute", "Content-Type: text/plain; charset=iso-8859-1\n\ncaf\xE9 cr\xE8me\n",
                 "caf\xC3\xA9 cr\xC3\xA8me", "text/plain, iso-8859-1", PreviewKind::plain});
    // Byte 0x80 is the euro sign, 0x93 and 0x94 are the double quotes, 0x91 and 0x92 the single
    // ones and 0x96 the dash. The 8bit encoding is not named in the note, unlike quoted-printable
    // and base64.
    t.push_back({"windows-1252 euro and curly quotes",
                 "Content-Type: text/plain; charset=windows-1252\nContent-Transfer-Encoding: 8bit\n\n"
                 "\x80 5, \x93quoted\x94 \x91single\x92 \x96 dash\n",
                 "\xE2\x82\xAC 5, \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x98single\xE2\x80\x99 \xE2\x80\x93 dash",
                 "text/plain, windows-1252", PreviewKind::plain});
    // In ISO-8859-1 proper 0x93 and 0x94 are control characters. The note keeps the name the
    // message gave.
    t.push_back({"latin-1 is read as windows-1252 (as mail programs do)",
                 "Content-Type: text/plain; charset=latin1\n\n\x93ok\x94\n", "\xE2\x80\x9Cok\xE2\x80\x9D",
                 "text/plain, latin1", PreviewKind::plain});
    t.push_back({"windows-1252's unassigned bytes are shown as escapes",
                 "Content-Type: text/plain; charset=cp1252\n\na\x81z\n", "a\\u0081z", "text/plain, cp1252",
                 PreviewKind::plain});
    // These two bytes tell the charsets apart: in windows-1252 0xA4 is the currency sign and 0xA6
    // a broken bar.
    t.push_back({"iso-8859-15 euro and S caron", "Content-Type: text/plain; charset=ISO-8859-15\n\n\xA4 \xA6\n",
                 "\xE2\x82\xAC \xC5\xA0", "text/plain, iso-8859-15", PreviewKind::plain});
    // Bytes are escaped one by one and reading resumes right after the bad ones, so the "(" behind
    // 0xC3 survives. ED A0 80 has the shape of a UTF-8 character but encodes a surrogate, which
    // UTF-8 does not allow.
    t.push_back({"utf-8 with invalid bytes: shown escaped",
                 "Content-Type: text/plain; charset=utf-8\n\nok \xC3\xA9 bad \xFF \xC3( \xE2\x82 \xED\xA0\x80 end\n",
                 "ok \xC3\xA9 bad \\xFF \\xC3( \\xE2\\x82 \\xED\\xA0\\x80 end", "text/plain, utf-8", PreviewKind::plain});
    // The first two bytes are valid UTF-8 and appear as a character; the lone 0xE9 does not and is
    // escaped.
    t.push_back({"an unknown charset: bytes as UTF-8, others escaped",
                 "Content-Type: text/plain; charset=x-unheard-of\n\n\xC3\xA9 \xE9\n", "\xC3\xA9 \\xE9",
                 "text/plain, x-unheard-of; charset x-unheard-of unknown: shown as UTF-8, other bytes as escapes",
                 PreviewKind::plain});
    // The name is lowered, cut and escaped before it goes into the note, both times it appears.
    // The cut counts the name before escaping: "x-", ESC and "[2j-" are 7 characters, 33 of the 60
    // n make 40, and "..." stands for the rest.
    t.push_back({"a charset name from the message is shown safely",
                 "Content-Type: text/plain; charset=\"x-\x1B[2J-" + std::string(60, 'n') + "\"\n\nt\n", "t",
                 "text/plain, x-\\x1B[2j-" + std::string(33, 'n') + "...; charset x-\\x1B[2j-" + std::string(33, 'n') +
                     "... unknown: shown as UTF-8, other bytes as escapes",
                 PreviewKind::plain});

    // What a person must see rather than obey.
    t.push_back({"ESC, U+202E, NUL and a backslash in the text",
                 "Content-Type: text/plain; charset=utf-8\n\nred \x1B[31m alert\nevil\xE2\x80\xAEtxt.exe\nnul " +
                     std::string(1, '\0') + " here, path C:\\dir\n",
                 "red \\x1B[31m alert\nevil\\u202Etxt.exe\nnul \\x00 here, path C:\\\\dir", "text/plain, utf-8",
                 PreviewKind::plain});
    // Entities are decoded after the tags have been found, so "&lt;b&gt;" ends up as the visible
    // text "<b>" and is not taken for a tag. The script's end tag is recognised in upper case and
    // with a blank before the ">".
    t.push_back({"HTML: script and style dropped, entities decoded as text, never markup",
                 "Content-Type: text/html; charset=utf-8\n\n<html><head><title>T</title><style>p{color:red}</style>"
                 "</head><body><script>alert(1)</script>&lt;b&gt;not bold&lt;/b&gt; &amp; &quot;q&quot;"
                 "<SCRIPT type=\"x\">document.write('<p>')</SCRIPT ><!-- <p>comment</p> --></body></html>\n",
                 "<b>not bold</b> & \"q\"", "text/html shown as text, utf-8", PreviewKind::html});
    // &#128; is read as the windows-1252 byte, the euro sign. Zero, a surrogate and 1114112, one
    // past the last code point, become U+FFFD. &copy works without its semicolon, while &bogus;
    // and a&b stay as written. No-break spaces are not merged. The escape of control characters
    // comes after the entities, so &#27; is shown as \x1B.
    t.push_back({"HTML: numeric and named entities, no-break spaces, what is not an entity",
                 "Content-Type: text/html; charset=windows-1252\n\n&#8364;&#x20AC;&#128;&#0;&#xD800;&#1114112; "
                 "a&nbsp;&nbsp;b &eacute;t&eacute; &hellip; &copy &amp &bogus; & a&b &#27;&#x202e;\x93\n",
                 "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD a  b \xC3\xA9t\xC3\xA9 "
                 "\xE2\x80\xA6 \xC2\xA9 & &bogus; & a&b \\x1B\\u202E\xE2\x80\x9C",
                 "text/html shown as text, windows-1252", PreviewKind::html});
    // A ">" inside quotes does not end a tag, and "a < b" starts none because a blank follows the
    // "<". Tags inside a word leave it whole, table cells are set apart by a blank.
    t.push_back({"HTML: white space merged, tags inside words, attributes holding '>'",
                 "Content-Type: text/html\n\n  <div>  one\n\t two  </div><div>th<b>re</b>e</div>"
                 "<a href=\"x>y\" title='>'>link</a> <img alt=\"a > b\" src=x onerror=alert(1)>"
                 "<table><tr><td>c1</td><td>c2</td></tr></table> a < b <? pi ?> <!doctype html>end\n",
                 "one two\nthree\nlink [x>y]\n\nc1 c2\n\na < b end", "text/html shown as text, us-ascii", PreviewKind::html});
    // The first link's words name one address and its target another, and the brackets let the
    // reader see both. "href=no" is part of a title and is not taken for the target. The target's
    // outer blanks and its line break go, and its ESC is escaped. An anchor without a target, or
    // with an empty one, gets no brackets.
    t.push_back({"HTML: a link's target shown as text after it, never as a link",
                 "Content-Type: text/html\n\n<p>Pay <A HREF=\"https://bank.example/login?a=1&amp;b=2\">"
                 "https://bank.example.org</A> now.</p><a name=top>no target</a> <a href=javascript:alert(1)>x</a>"
                 "<a title=\"href=no\" href = ' \x1B[2J\n/path '>y</a><a href=\"\">z</a></a>\n",
                 "Pay https://bank.example.org [https://bank.example/login?a=1&b=2] now.\n\nno target x "
                 "[javascript:alert(1)]y [\\x1B[2J/path]z",
                 "text/html shown as text, us-ascii", PreviewKind::html});
    // "</scrip" and "</scripts>" are not the end tag: the name has to match in full. What was read
    // before the script stays.
    t.push_back({"HTML: a script that never ends hides the rest",
                 "Content-Type: text/html\n\nbefore<script>var s = \"</scrip\"; </scripts> still script\n",
                 "before", "text/html shown as text, us-ascii", PreviewKind::html});
    return t;
}

// Needs no members of its own: GoogleTest runs the test below once for every row and hands the row
// over through GetParam().
class PreviewTable : public ::testing::TestWithParam<Case> {};

TEST_P(PreviewTable, ShowsTheFirstTextPartDecoded) {
    const Case& c = GetParam();
    // Fed whole, this is the reference for the chunked runs below.
    const Preview p = previewOf(c.copy);
    EXPECT_EQ(p.text, c.text);
    EXPECT_EQ(p.note, c.note);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.cut, c.note.find("cut at") != std::string::npos);
    // However the copy is cut into chunks, the preview is the same.
    for (const size_t chunk : {1, 2, 3, 7, 64}) {
        // These sizes put chunk ends inside boundary lines, escapes, tags and UTF-8 characters.
        // The result is compared with p, not with the row, so a failure here points at the
        // handling of chunks rather than at the decoding.
        const Preview q = previewOf(c.copy, chunk);
        EXPECT_EQ(q.text, p.text) << "chunks of " << chunk;
        EXPECT_EQ(q.note, p.note) << "chunks of " << chunk;
    }
    // Notes that hold a byte offset are right for the LF form alone, so those rows are left out
    // here.
    if (c.crlfToo) {
        const Preview q = previewOf(crlf(c.copy));
        EXPECT_EQ(q.text, c.text) << "with CR LF";
        EXPECT_EQ(q.note, c.note) << "with CR LF";
        // One byte at a time puts CR and LF in different chunks, so the previewer has to remember
        // the CR.
        EXPECT_EQ(previewOf(crlf(c.copy), 1).text, c.text) << "with CR LF, bytes one by one";
    }
}

// Rows are numbered by their place in the table, so a row added in the middle renumbers the tests
// after it; the text printed for the row tells which one failed.
INSTANTIATE_TEST_SUITE_P(Messages, PreviewTable, ::testing::ValuesIn(cases()));

// ---- bounds -----------------------------------------------------------------------------

// Feeds a copy made of a head, a pattern repeated to at least total bytes, and a tail,
// in chunks of chunkSize, never holding more than a chunk; after every chunk,
// check(previewer).
void feedGenerated(MimePreviewer& p, const std::string& head, const std::string& pattern, uint64_t total,
                   const std::string& tail, size_t chunkSize, const std::function<void(MimePreviewer&)>& check) {
    // Rounds up, so the tail begins right after a whole pattern. With a 78-byte line, 104,857,600
    // becomes 104,857,662. Otherwise a boundary line in the tail could land in the middle of a
    // line and not count as one. The pattern must not be empty.
    total = (total + pattern.size() - 1) / pattern.size() * pattern.size();  // whole patterns
    p.feed(head);
    // Filled with as many whole patterns as fit: 840 lines of 78 bytes, 65,520 in all, for 64 KiB.
    // A pattern longer than chunkSize would leave it empty, and the loop below would not move on.
    std::string chunk;
    while (chunk.size() + pattern.size() <= chunkSize) chunk += pattern;
    uint64_t fed = 0;
    while (fed < total && p.wantsMore()) {
        // Both numbers are multiples of the pattern's length, so the last, shorter chunk ends on a
        // whole pattern too.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), total - fed));
        p.feed(std::string_view(chunk).substr(0, n));
        fed += n;
        check(p);
    }
    // Fed without a check call after it, and also when the loop stopped because the previewer had
    // enough.
    p.feed(tail);
}

// What the previewer may hold: a header block, a line's head, a piece in its stages
// (expanded up to three times by a charset) and the preview, with room for the strings'
// own growth.
constexpr size_t kHeld = kMaxHeaderBlockBytes + kLineHeadBytes + 8 * kPieceBytes + 4 * kPreviewBytes;

TEST(PreviewBounds, AHundredMegabyteAttachmentIsSkippedInSmallMemory) {
    const std::string head =
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
        "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // Valid base64 of the usual line length, so the attachment looks like a real one and no line
    // resembles a boundary.
    const std::string line = std::string(76, 'Q') + "\r\n";
    // Begins with the boundary line, which has to stand at the start of a line; the patterns
    // before it end in CR LF.
    const std::string tail = "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nafter the attachment\r\n--b--\r\n";
    MimePreviewer p;
    size_t most = 0;
    feedGenerated(p, head, line, 100ull << 20, tail, 64 * 1024, [&](MimePreviewer& q) {
        // Keeps the peak over all chunks. A look at the end alone would miss memory that grew and
        // was freed again.
        most = std::max(most, q.retainedBytes());
    });
    EXPECT_LE(most, kHeld);
    const Preview preview = p.finish();
    EXPECT_EQ(preview.text, "after the attachment");
    EXPECT_EQ(preview.note, "text/plain, utf-8");
}

TEST(PreviewBounds, AHundredMegabyteTextIsCutAndReadingStopsEarly) {
    MimePreviewer p;
    // Zero means the previewer has not yet said it had enough.
    uint64_t fedWhenSettled = 0;
    uint64_t fed = 0;
    const std::string head = "Content-Type: text/plain; charset=utf-8\n\n";
    const std::string line = "All work and no play makes a long message. \xE2\x82\xAC\n";
    feedGenerated(p, head, line, 100ull << 20, "", 64 * 1024, [&](MimePreviewer& q) {
        // Counts a full 64 KiB for a chunk, though whole lines fill slightly less. The limit below
        // uses the same unit.
        fed += 64 * 1024;
        if (!q.wantsMore() && fedWhenSettled == 0) fedWhenSettled = fed;
        EXPECT_LE(q.retainedBytes(), kHeld);
    });
    // Has to come first: a zero would pass the comparison on the next line.
    ASSERT_NE(fedWhenSettled, 0u) << "the previewer never said it had enough";
    // Allows just the first chunk. The cap is reached after about 45 lines of 45 characters, far
    // inside it.
    EXPECT_LE(fedWhenSettled, 64u * 1024);
    const Preview preview = p.finish();
    EXPECT_TRUE(preview.cut);
    EXPECT_EQ(preview.note, "text/plain, utf-8; cut at 2,000 characters");
    // At most, not exactly: a cut that falls on a line break leaves one character fewer.
    EXPECT_LE(codePoints(preview.text), kPreviewCharacters);
    EXPECT_EQ(preview.text.substr(0, line.size()), line);
}

TEST(PreviewBounds, ATenMegabyteHeaderLineIsReadOnlyInPart) {
    // Content-Type before the long line is still read; the line's own bytes are not kept.
    const std::string head =
        "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\nX-Junk: ";
    MimePreviewer p;
    size_t most = 0;
    // The pattern has no line end, so all of it extends the X-Junk field. The Subject after it
    // lies beyond the 64 KiB that are read, but the blank line must still be found, or the body
    // would never begin.
    feedGenerated(p, head, "junk ", 10u << 20, "\r\nSubject: after\r\n\r\nr=E9sum=E9\r\n", 64 * 1024,
                  [&](MimePreviewer& q) { most = std::max(most, q.retainedBytes()); });
    EXPECT_LE(most, kHeld);
    const Preview preview = p.finish();
    // Shows that the encoding and the charset, read before the long line, still apply to the body.
    EXPECT_EQ(preview.text, "r\xC3\xA9sum\xC3\xA9");
    EXPECT_EQ(preview.note,
              "text/plain, quoted-printable, iso-8859-1; a header block longer than 64 KiB: the rest of it not read");
}

TEST(PreviewBounds, ATenMegabyteBodyLineIsHandedOnInPieces) {
    // A text/html part that is one line of markup longer than anything held, then text.
    MimePreviewer p;
    size_t most = 0;
    // The pattern is 21 bytes long and the line never breaks, so pieces end in the middle of tags
    // and the tags still have to be recognised. They give no text, so the previewer keeps asking
    // for more until the tail.
    feedGenerated(p, "Content-Type: text/html\n\n<div>", "<span class=x></span>", 10u << 20, "visible</div>\n",
                  64 * 1024, [&](MimePreviewer& q) { most = std::max(most, q.retainedBytes()); });
    EXPECT_LE(most, kHeld);
    EXPECT_EQ(p.finish().text, "visible");
}

// A text part inside depth multiparts.
std::string nested(size_t depth, const std::string& innermost) {
    // open grows at its end and close at its front, so the innermost multipart closes first. For
    // depth 2 the order is --b0, --b1, innermost, --b1--, --b0--. Names such as b1 and b10 begin
    // alike, which works because a boundary line has to match as a whole.
    std::string open, close;
    for (size_t i = 0; i < depth; ++i) {
        const std::string b = "b" + std::to_string(i);
        open += "Content-Type: multipart/mixed; boundary=" + b + "\n\n--" + b + "\n";
        close = "\n--" + b + "--\n" + close;
    }
    return open + innermost + close;
}

TEST(PreviewBounds, DepthUpToTheBoundIsRead) {
    // The multiparts count towards the depth, the text part inside them does not: exactly
    // kMaxDepth of them is still read.
    const Preview p = previewOf(nested(kMaxDepth, kPlainHello));
    EXPECT_EQ(p.text, "Hello from the plain part.");
    EXPECT_EQ(p.note, "text/plain, us-ascii");
}

TEST(PreviewBounds, DeeperIsNotLookedAt) {
    const Preview p = previewOf(nested(kMaxDepth + 1, kPlainHello));
    EXPECT_EQ(p.text, "");
    // The message is well formed, so the missing text comes from the depth alone, and the note
    // says so.
    EXPECT_EQ(p.note, "no text part; nested deeper than 8 levels");
}

// A text part inside depth messages forwarded whole (message/rfc822), or (mixed) inside
// containers that take turns: a message, then a multipart.
std::string nestedMessages(size_t depth, const std::string& innermost, bool mixed) {
    std::string open, close;
    for (size_t i = 0; i < depth; ++i) {
        // Odd levels are multiparts and even ones messages, so the outermost container is a
        // message in both modes.
        if (mixed && i % 2 == 1) {
            const std::string b = "b" + std::to_string(i);
            open += "Content-Type: multipart/mixed; boundary=" + b + "\n\n--" + b + "\n";
            close = "\n--" + b + "--\n" + close;
        } else {
            // Adds nothing to close: a message inside has no end line and lasts as long as what
            // holds it.
            open += "Subject: level " + std::to_string(i) + "\nContent-Type: message/rfc822\n\n";
        }
    }
    return open + innermost + close;
}

TEST(PreviewBounds, ForwardedMessagesCountTowardsTheDepth) {
    struct Row {
        const char* name;
        size_t depth;
        bool mixed;
        const char* text;
        const char* note;
    } rows[] = {
        {"messages up to the bound", kMaxDepth, false, "Hello from the plain part.", "text/plain, us-ascii"},
        {"one message past the bound", kMaxDepth + 1, false, "", "no text part; nested deeper than 8 levels"},
        {"messages and multiparts up to the bound", kMaxDepth, true, "Hello from the plain part.",
         "text/plain, us-ascii"},
        {"messages and multiparts past the bound", kMaxDepth + 1, true, "", "no text part; nested deeper than 8 levels"},
        {"a thousand messages", 1000, false, "", "no text part; nested deeper than 8 levels"},
    };
    for (const Row& r : rows) {
        const std::string copy = nestedMessages(r.depth, kPlainHello, r.mixed);
        // Once in one piece and once in chunks of seven bytes, so counting the levels does not
        // depend on where the chunks end.
        for (size_t chunk : {copy.size() + 1, size_t{7}}) {
            const Preview p = previewOf(copy, chunk);
            EXPECT_EQ(p.text, r.text) << r.name << ", chunks of " << chunk;
            EXPECT_EQ(p.note, r.note) << r.name << ", chunks of " << chunk;
        }
    }
}

TEST(PreviewBounds, ADepthBombStaysBoundedAndTheTextBesideItIsFound) {
    // A thousand nested multiparts (a few tens of kilobytes), then a text part beside them.
    const std::string bomb = nested(1000, kPlainHello);
    ASSERT_LT(bomb.size(), 100u * 1024);
    // The bomb ends in a line end, so the "--top" after it starts a line. The boundaries of its
    // inner levels are still in the data and must not disturb the search for the outer one.
    const std::string copy = "Content-Type: multipart/mixed; boundary=top\n\n--top\n" + bomb +
                             "--top\nContent-Type: text/plain\n\nthe real text\n--top--\n";
    MimePreviewer p;
    size_t most = 0;
    for (size_t i = 0; i < copy.size(); i += 100) {
        // Fed to the end without asking wantsMore. After each 100 bytes the memory is noted, which
        // must not grow with the thousand levels.
        p.feed(std::string_view(copy).substr(i, 100));
        most = std::max(most, p.retainedBytes());
    }
    EXPECT_LE(most, kHeld);
    const Preview preview = p.finish();
    EXPECT_EQ(preview.text, "the real text");
    // The remark on depth stays in the note although a text was found, as something was left
    // unread.
    EXPECT_EQ(preview.note, "text/plain, us-ascii; nested deeper than 8 levels");
}

TEST(PreviewBounds, PartsPastTheBoundAreNotLookedAt) {
    std::vector<std::string> parts(kMaxParts + 10, "Content-Type: image/gif\n\nGIF89a");
    parts.push_back("Content-Type: text/plain\n\ntoo late\n");
    // Without the bound on parts this text would be found and shown.
    const Preview p = previewOf("Content-Type: multipart/mixed; boundary=p\n\n" + multipart("p", parts));
    EXPECT_EQ(p.text, "");
    EXPECT_EQ(p.note, "no text part; more than 100 parts: only the first 100 looked at");

    // The message and 99 of its parts are looked at: the 99th may still be the text.
    std::vector<std::string> fewer(kMaxParts - 2, "Content-Type: image/gif\n\nGIF89a");
    // Counted with kMaxParts at 100: the message itself is 1, the images are 98, and this text is
    // the 100th and last one looked at.
    fewer.push_back("Content-Type: text/plain\n\njust in time\n");
    EXPECT_EQ(previewOf("Content-Type: multipart/mixed; boundary=p\n\n" + multipart("p", fewer)).text, "just in time");
}

TEST(PreviewBounds, TheCapNeverSplitsAnEscapeOrACharacter) {
    // 1,998 characters, then an ESC (four characters shown): it does not fit whole.
    const std::string filler(kPreviewCharacters - 2, 'x');
    Preview p = previewOf("Content-Type: text/plain; charset=utf-8\n\n" + filler + "\x1B" + "more\n");
    // Room for two characters is left, but the escape needs four and is left out whole. The "more"
    // behind it must not slip into the gap.
    EXPECT_EQ(p.text, filler);
    EXPECT_TRUE(p.cut);
    EXPECT_EQ(p.note, "text/plain, utf-8; cut at 2,000 characters");

    // Exactly at the cap, then only white space: nothing was left out.
    const std::string full(kPreviewCharacters - 1, 'y');
    p = previewOf("Content-Type: text/plain; charset=utf-8\n\n" + full + "\xE2\x82\xAC   \n\n\n");
    // 1,999 letters and the euro sign make 2,000 characters, though more bytes. Reaching the cap
    // alone is no cut; there has to be further text that is left out.
    EXPECT_EQ(p.text, full + "\xE2\x82\xAC");
    EXPECT_FALSE(p.cut);
    EXPECT_EQ(p.note, "text/plain, utf-8");

    // Line breaks count as characters; a cut preview of many short lines stays in bounds.
    std::string lines;
    for (int i = 0; i < 3000; ++i) lines += "\xC3\xA9\n";
    p = previewOf("Content-Type: text/plain; charset=utf-8\n\n" + lines);
    EXPECT_TRUE(p.cut);
    // A line is two characters, so 1,000 lines reach the cap of 2,000, and dropping the last line
    // break leaves 1,999.
    EXPECT_EQ(codePoints(p.text), kPreviewCharacters - 1);  // ends in a character, not a line break
    EXPECT_LE(p.text.size(), kPreviewBytes);
}

// ---- charsets beyond the built-in ones ----------------------------------------------

TEST(PreviewCharsets, AnotherCharsetIsDecodedALineAtATime) {
    // Stands in for the platform's charsets and records its calls, so the test can check how the
    // bytes were divided among them.
    FakeCharsets koi8r;
    const std::string copy = "Content-Type: text/plain; charset=\"KOI8-R\"\nContent-Transfer-Encoding: 8bit\n\n"
                             "\xD0\xD2\xC9\xD7\xC5\xD4\nsecond line\n" + std::string(kCharsetLineBytes + 10, ' ') + "\nend\n";
    const Preview p = previewOf(copy, &koi8r);
    // The line of blanks is trimmed to an empty line, which remains as the blank line before
    // "end".
    EXPECT_EQ(p.text, "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\nsecond line\n\nend");
    EXPECT_EQ(p.note, "text/plain, koi8-r");
    // ASSERT rather than EXPECT, as the lines below index into the calls.
    ASSERT_EQ(koi8r.calls.size(), 5u);
    for (const FakeCharsets::Call& call : koi8r.calls) {
        // 20866 is the Windows code page number of KOI8-R.
        EXPECT_EQ(call.codePage, 20866u);
        EXPECT_EQ(call.onInvalid, OnInvalid::bestEffort);
    }
    // The line end is handed over together with its line.
    EXPECT_EQ(koi8r.calls[0].bytes, "\xD0\xD2\xC9\xD7\xC5\xD4\n");
    EXPECT_EQ(koi8r.calls[1].bytes, "second line\n");
    // The line is ten bytes longer than the limit, so it takes two calls: one full piece, then the
    // ten blanks with the line end.
    EXPECT_EQ(koi8r.calls[2].bytes, std::string(kCharsetLineBytes, ' '));  // a long line in pieces
    EXPECT_EQ(koi8r.calls[3].bytes, std::string(10, ' ') + "\n");
    EXPECT_EQ(koi8r.calls[4].bytes, "end");  // the line end before the end of the part is not text

    // The same lines when fed byte by byte.
    FakeCharsets again;
    EXPECT_EQ(previewOf(copy, 1, &again).text, p.text);
    // The division into calls follows the lines of the text, not the chunks it arrived in.
    EXPECT_EQ(again.calls, koi8r.calls);

    // Without the platform's charsets, the charset is unknown and the bytes are shown as escapes.
    const Preview unknown = previewOf(copy);
    // Six bytes, each shown as an escape of four characters, make the 24 compared here.
    EXPECT_EQ(unknown.text.substr(0, 24), "\\xD0\\xD2\\xC9\\xD7\\xC5\\xD4");
    EXPECT_EQ(unknown.note, "text/plain, koi8-r; charset koi8-r unknown: shown as UTF-8, other bytes as escapes");
}

TEST(PreviewCharsets, TheTablesOwnCharsetsNeverReachThePlatform) {
    FakeCharsets platform;
    // The literal is split after \x93 because c, a and f are hex digits and would be read as part
    // of the escape.
    const Preview p = previewOf("Content-Type: text/plain; charset=ISO_8859-1\n\n\x93" "caf\xE9\x94\n", &platform);
    EXPECT_EQ(p.text, "\xE2\x80\x9C" "caf\xC3\xA9\xE2\x80\x9D");
    EXPECT_EQ(p.note, "text/plain, iso_8859-1");  // the name as the message wrote it
    // The previewer's own table goes first even when a platform is given, and it knows this
    // spelling with an underscore.
    EXPECT_TRUE(platform.calls.empty());
}

TEST(PreviewCharsets, WhatAnotherCharsetGivesBackIsEscapedToo) {
    FakeCharsets hostile;
    // An ESC sequence, the right-to-left override U+202E and a byte that is not valid UTF-8, given
    // back in place of the decoded line.
    hostile.reply = "\x1B[2J\xE2\x80\xAE\xFF";
    const Preview p = previewOf("Content-Type: text/plain; charset=koi8-r\n\nab\n", &hostile);
    // Escaping comes after the charset, so a converter's output goes through the same treatment as
    // the message's own bytes.
    EXPECT_EQ(p.text, "\\x1B[2J\\u202E\\xFF");
}

// ---- reading a file -------------------------------------------------------------------

// A file of generated bytes that counts the reads made of it.
class GeneratedFile : public tools::ReadableFile {
public:
    // total counts the head as well: the file is the head followed by the pattern, repeated and
    // broken off at total bytes. The pattern must not be empty if total goes beyond the head.
    GeneratedFile(std::string head, std::string pattern, uint64_t total)
        : head_(std::move(head)), pattern_(std::move(pattern)), total_(total) {}
    tools::Status read(char* buffer, size_t capacity, size_t* got) override {
        ++reads;
        size_t n = 0;
        // Each byte is worked out from its position, so a file of 100 MiB takes no memory. At the
        // end nothing is written and *got is zero with an ok status, which marks the end of the
        // file.
        while (n < capacity && position_ < total_) {
            const uint64_t p = position_;
            buffer[n++] = p < head_.size() ? head_[p] : pattern_[(p - head_.size()) % pattern_.size()];
            ++position_;
        }
        *got = n;
        return tools::Status();
    }
    int reads = 0;

private:
    std::string head_, pattern_;
    uint64_t total_;
    uint64_t position_ = 0;
};

TEST(PreviewFile, ReadsThroughTheCallersChunkAndStopsWhenSettled) {
    GeneratedFile file("Content-Type: text/plain\r\n\r\n", "line of text\r\n", 100ull << 20);
    std::vector<char> chunk(4096);
    Preview p;
    ASSERT_TRUE(previewFile(file, chunk.data(), chunk.size(), nullptr, &p).ok());
    EXPECT_TRUE(p.cut);
    // A line of 14 bytes gives 13 characters, so the cap takes about 2,150 bytes after the 28 of
    // the header. The first chunk covers that; the limit leaves some room for reading ahead.
    EXPECT_LE(file.reads, 4);  // about 2,000 characters, in chunks of 4 KiB
    EXPECT_EQ(p.text.substr(0, 26), "line of text\nline of text\n");
}

TEST(PreviewFile, AReadErrorIsReturnedWithWhatWasRead) {
    tools::MemoryFileSystem fs;
    fs.addFile("C:\\copy.txt", "Content-Type: text/plain\r\n\r\nsome text\r\n");
    std::unique_ptr<tools::ReadableFile> file;
    ASSERT_TRUE(fs.openRead("C:\\copy.txt", &file).ok());
    // Much smaller than the file, so the headers and the text are spread over several reads.
    std::vector<char> chunk(16);
    Preview p;
    ASSERT_TRUE(previewFile(*file, chunk.data(), chunk.size(), nullptr, &p).ok());
    EXPECT_EQ(p.text, "some text");

    // Makes reads of this file fail with the system error code 23, which the test expects back
    // unchanged.
    fs.failOn("read", "C:\\copy.txt", 23);
    // Opened anew, since the first handle has been read to its end.
    ASSERT_TRUE(fs.openRead("C:\\copy.txt", &file).ok());
    const tools::Status s = previewFile(*file, chunk.data(), chunk.size(), nullptr, &p);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.osCode(), 23u);
    // The preview is filled in on an error too: this note replaces the one from the successful
    // read above.
    EXPECT_EQ(p.note, "no text part");
}

TEST(PreviewApi, FeedAfterFinishChangesNothing) {
    MimePreviewer p;
    p.feed("Subject: x\n\nfirst\n");
    const Preview first = p.finish();
    EXPECT_EQ(first.text, "first");
    EXPECT_FALSE(p.wantsMore());
    p.feed("second\n");
    // finish hands out its result once. A second call gives an empty text, with neither the old
    // line nor the one fed too late.
    EXPECT_EQ(p.finish().text, "");
}

// ---- a stage on its own --------------------------------------------------------------------

TEST(PreviewSink, AUtf8SequenceSplitAcrossPiecesIsOneCharacter) {
    mime::PreviewSink sink;
    // 0xE2 opens a character of three bytes, so the sink has to keep it until the next piece
    // instead of escaping it.
    sink.append("a\xE2");
    sink.append("\x82");
    // The literal is split because b is a hex digit and would be read into the escape before it.
    sink.append("\xAC" "b\xE2\x82");  // and one cut short at the end
    // Tells the sink that nothing follows, so the two bytes still waiting for their third are
    // shown as escapes instead of being dropped.
    sink.finish();
    EXPECT_EQ(sink.text(), "a\xE2\x82\xAC" "b\\xE2\\x82");
}

}  // namespace
}  // namespace report
}  // namespace brindlow
