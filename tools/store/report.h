// The pieces of brindlow-store report's page data (tools/report/page/DATA.md) that are
// rules of their own: what a result text says caught the message, the From field split
// into name and address, a copy's header lines and preview for its detail, JSON text
// escaped to stand inside the page's script element, and the export command quoted for
// the Windows command prompt. Called by the report's collect and write for every
// message (report_collect.h, report_write.h); none of them fails on bad input: what cannot be told is said to be unclear, and every
// text from the tree has passed tools::safeText before it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "report/mime/preview.h"
#include "common/status.h"
#include "store/text.h"

namespace brindlow {
namespace store {

// The generator element an earlier report's page carries, and how many of a file's
// first bytes are looked at for it (it stands a few hundred bytes in).
constexpr char kReportGeneratorMeta[] = "<meta name=\"generator\" content=\"brindlow-store report\">";
constexpr size_t kReportSignatureBytes = 4096;

// What caught a message, read back from its result text (the plug-in's describeResult
// wrote it: a list piece, a match piece, then " body" or " " and a match text; or
// " time-out " and a text alone). A list's name, a list text and a match text may each
// hold blanks, so some texts can be cut into pieces more than one way:
//   " blist from", " wlist 192.0.2.1", " a-wlist ..."   the fixed lists, by From or address;
//   " NAME 192.0.2.1"  a named list: the first blank-delimited dotted address after the
//                      first character ends the name (an empty name leaves two blanks);
//   " WORD"            a list text of one word (a match text alone reads the same; the
//                      list text is the likelier);
//   after any of them  nothing, " body", or " TEXT" (a match text; " body" is taken for
//                      the body piece, which a match text "body" reads the same as);
//   " body"            the body piece alone;
//   anything else      unclear (e.g. a list text and a match text, each of any words).
struct ReportReason {
    // words: a text of Korvane's own that the result's words do not place: a list text
    // (list type 8), a match text (kind 4), or both; the line does not say which.
    enum class List { blist, wlist, aWlist, named, words, timeOut, none, unclear };
    enum class By { none, from, address };

    List list = List::none;
    By by = By::none;
    std::string name;     // a named list's name, the words, or a time-out's text
    std::string address;  // the dotted address of the address piece
    bool body = false;
    bool hasMatch = false;
    std::string match;
    std::string text;  // the result text as given
};

// text: the result text without its padding, its leading blank kept; texts not made
// safe (the caller escapes each field).
ReportReason parseReason(std::string_view text);

const char* listName(ReportReason::List list);  // "blist", "a-wlist", "time-out", ...

// A From value split as a person reads it: the address is what the first '<' outside a
// quoted string opens (to its '>', or to the end); without one, a value holding an '@'
// is an address alone and any other value a name alone. The name (before the '<') has
// one pair of surrounding double quotes taken off (with their backslash escapes), then
// its encoded words decoded; both trimmed. Not made safe.
void splitFrom(std::string_view value, const tools::Charsets& charsets, std::string* name, std::string* address);

// Appends text as a JSON string for the page's data element: '"' and '\' escaped, control
// characters as \u00XX, '<', '>' and '&' as \u003c, \u003e and \u0026 (so neither
// "</script>" nor "<!--" can occur), U+2028 and U+2029 as \u2028 and \u2029, and every
// byte that is not part of well-formed UTF-8 as \uFFFD, so the result is valid UTF-8.
void appendJsonString(std::string& out, std::string_view text);

// A message's own view: its header lines as stored (through safeText, at most
// headerBytes bytes of text; a line that crosses the bound is cut at a character and
// headersCut set), and the start of its first text part (report::previewFile's rule).
struct MessageDetail {
    std::vector<std::string> headers;
    bool headersCut = false;
    std::string preview;
    std::string previewNote;
};

// Reads the copy once, through chunk (its caller's), for both. On a read error the
// detail holds what was read before it and the note says so; the error is returned.
tools::Status readDetail(tools::ReadableFile& copy, char* chunk, size_t chunkSize, uint64_t headerBytes,
                         const tools::Charsets* charsets, MessageDetail* out);

// The detail as the JSON object DATA.md describes.
void appendDetailJson(std::string& out, const MessageDetail& detail);

// One argument for cmd.exe: in double quotes when it is empty or holds a blank or any of
// &|<>^()%!,;= (inside quotes they are taken literally, but for %, which cmd expands
// anywhere; a Windows path cannot hold '"'), the backslashes that end it doubled inside
// the quotes.
std::string cmdArgument(std::string_view text);

// ASCII letters made lowercase, every other byte as it is: how sender addresses and
// domains are compared.
std::string lowerAscii(std::string_view text);

// "YYYY-MM-DD" of a day counted from 1970-01-01.
std::string dateOfDay(int64_t day);

// Base64 (RFC 4648, padding, no line breaks) of bytes, appended; length of the base64
// text of n bytes.
void appendBase64(std::string& out, std::string_view bytes);
constexpr uint64_t base64Length(uint64_t n) { return (n + 2) / 3 * 4; }

}  // namespace store
}  // namespace brindlow
