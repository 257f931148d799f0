// The mail of the report page's bench (`make bench-report`): COUNT messages as .eml files
// and a replay manifest that classifies each, plus a configuration that logs and
// quarantines everything, for brindlow-replay to hand to the real brindlow.dll. Written
// natively; the same COUNT and seed always give the same bytes. input.txt is written last.
//
//   report_bench_mail DIR COUNT [--seed N]
//
// Under DIR (emptied of what an earlier run wrote): config/config.dat, eml/NNN/NNNNN.eml
// (200 to a folder), manifest.json and input.txt (what was written, by kind).
#include <sys/stat.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "data_files.h"

namespace {

// Turns an index and a seed into a classified e-mail, a manifest entry and a share of the summary
// counts. For each index main seeds a Random, lets classify() draw an Entry from it, and passes
// both to message(), which goes on drawing from the same stream. The Entry is the link between the
// two outputs: message() shapes sender, headers and size by it, and manifestEntry() states the
// same verdict as JSON. The order of draws is thus part of the output: an extra draw changes what
// follows within that message, while other messages keep theirs. Failed directory or file work
// ends the program inside the helpers, so no caller checks a result.
constexpr const char* kProgram = "report_bench_mail";

// These two wrappers only bind kProgram, so that call sites pass just a path and the error text
// still names the program.
void makeDir(const std::string& path) { bench_data::makeDir(kProgram, path); }
void writeFile(const std::string& path, const std::string& bytes) { bench_data::writeFile(kProgram, path, bytes); }

// splitmix64: one stream per message, seeded by its index, so a message's bytes do not
// depend on the ones before it.
class Random {
public:
    explicit Random(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        // The state moves on by an odd constant, so it runs through all 2^64 values before
        // repeating; the lines below only scramble a copy of it.
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 .. n-1; n must not be 0, as the remainder would divide by it. The bias of the
    // remainder is negligible for the small ranges used here.
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
    // 0 .. n-1, the low values far more often (squared uniform): a few correspondents
    // write most of the good mail.
    size_t skewed(size_t n) {
        // The top 53 bits divided by 2^53 give a double in [0, 1) without rounding, so 1.0 cannot
        // occur and the result stays below n for the 3000 used here.
        const double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
        // With n = 3000, half of the draws have u < 0.5 and land below 750, a quarter of the
        // range.
        return static_cast<size_t>(u * u * static_cast<double>(n));
    }
    // N is deduced from the array, so a list can grow or shrink without a count to update; doing
    // so changes which entry a given draw picks.
    template <size_t N>
    const char* pick(const char* const (&list)[N]) { return list[below(N)]; }

private:
    uint64_t s_;
};

// Names are plain ASCII letters because they also form the local part of an address, and lower()
// converts A to Z only.
const char* const kFirst[] = {"Anna", "Ben", "Clara", "David", "Eva", "Felix", "Greta", "Hugo", "Ines", "Jonas",
                              "Karin", "Lars", "Mira", "Nils", "Olga", "Paul", "Rosa", "Sven", "Tara", "Uwe",
                              "Vera", "Walter", "Yara", "Zoe", "Marta", "Pedro", "Lucia", "Omar", "Hana", "Ivo"};
const char* const kLast[] = {"Albers", "Brandt", "Costa", "Dahl", "Engel", "Fischer", "Graf", "Hoffmann", "Iversen",
                             "Jansen", "Keller", "Lang", "Moreau", "Novak", "Olsen", "Peters", "Quist", "Richter",
                             "Sauer", "Thal", "Ulrich", "Vogel", "Weber", "Zeller", "Lindqvist", "Marino"};
const char* const kGoodDomains[] = {"example.org", "example.net", "example.com", "mail.example.org",
                                    "post.example.net", "office.example.com", "uni.example.edu", "club.example.org",
                                    "shop.example.net", "bank.example.com", "city.example.gov", "news.example.org"};
// No domain here is also in kGoodDomains, so an address made by spammer() can never equal a
// correspondent's. The count of spam from senders of good mail relies on that.
const char* const kSpamDomains[] = {"deals.example.biz", "promo.example.info", "win.example.top",
                                    "cheap.example.click", "offers.example.shop", "bulk.example.xyz",
                                    "pharma.example.biz", "lucky.example.win", "crypto.example.top"};
const char* const kGoodSubjects[] = {"Meeting notes", "Re: the budget for next quarter", "Minutes of Tuesday",
                                     "Invoice", "Your order has shipped", "Photos from the weekend",
                                     "Re: Re: train times", "Agenda", "Question about the report",
                                     "Newsletter", "Lunch on Friday?", "Draft for review", "Fwd: the contract",
                                     "Reminder: dentist", "Club results", "Holiday plans", "Timesheet"};
const char* const kSpamSubjects[] = {"You have won", "Cheap pills online", "Limited offer, act now",
                                     "Your account is suspended", "Make money from home", "Hot singles nearby",
                                     "Casino bonus inside", "Lottery claim", "Crypto doubling", "Final notice",
                                     "Urgent: verify your details", "Best prices of the year", "Free gift card"};
// Keep these to lower-case ASCII letters: paragraphs() capitalises by arithmetic on the first
// character, the words go into HTML unescaped, and spammer() builds addresses from them.
const char* const kWords[] = {"the", "report", "meeting", "week", "please", "find", "attached", "thanks", "budget",
                              "project", "offer", "urgent", "tomorrow", "office", "account", "payment", "price",
                              "order", "delivery", "review", "draft", "team", "lunch", "schedule", "update",
                              "details", "free", "money", "click", "here", "today", "only", "best", "new", "and",
                              "of", "to", "for", "with", "on", "in", "we", "you", "our", "your", "is", "are", "will"};
const char* const kMailers[] = {"Sparrowmail 3.2", "Notepost 11.0", "Webmail (Horizon)", "QuickSend 2.1"};

// The server and user go into the manifest, the address into the To field; the server is also
// named as the receiving host in the Received fields.
struct Mailbox {
    const char* server;
    const char* user;
    const char* address;
};
// 6 mailboxes on 3 servers.
const Mailbox kMailboxes[] = {
    {"pop.example.org", "alice", "alice@example.org"}, {"pop.example.org", "bob", "bob@example.org"},
    {"mail.example.net", "desk", "desk@example.net"},  {"mail.example.net", "carol", "carol@example.net"},
    {"imap.example.com", "dave", "dave@example.com"},  {"imap.example.com", "erin", "erin@example.com"},
};

// The range of indexes that good mail draws its sender from, skewed towards 0. About 11.5 % of
// those draws fall below kSpamFromGood, since u * u * 3000 < 40 means u < 0.115.
constexpr size_t kCorrespondents = 3000;
// Correspondents 0 .. kSpamFromGood - 1 (the busiest, so they surely write good mail
// too) are the senders of the spam that "check these first" lists as seen in good mail.
constexpr size_t kSpamFromGood = 40;

// ASCII only and independent of the locale; other bytes pass through unchanged. Takes its argument
// by value and edits that copy.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct Sender {
    // The address is bare, without angle brackets; message() adds them, and takes the domain for
    // the Message-ID from what follows the @.
    std::string name, address;
};

// Seeded by k alone, not by the run's seed, so the same k gives the same name and address in every
// message. That is what lets a spam message share its sender with good mail without a table of
// people.
Sender correspondent(size_t k) {
    Random r(0xC0FFEEull * (k + 1));
    const std::string first = r.pick(kFirst), last = r.pick(kLast);
    return {first + " " + last, lower(first) + "." + lower(last) + std::to_string(k % 97) + "@" + r.pick(kGoodDomains)};
}

Sender spammer(Random& r) {
    // The array is local, but its elements point to string literals, so a picked name stays valid
    // after the return.
    const char* const shops[] = {"Prize Desk", "Pharmacy Direct", "Account Security", "Deals Team", "Lucky Draw",
                                 "Investor Club", "Gift Centre"};
    // The longest words have 8 letters and the number at most 5 digits, so 14 bytes with the
    // terminator are enough.
    char local[32];
    std::snprintf(local, sizeof local, "%s%zu", r.pick(kWords), r.below(100000));
    return {r.pick(shops), std::string(local) + "@" + r.pick(kSpamDomains)};
}

// Joins n words with single spaces; n = 0 gives an empty string.
std::string words(Random& r, size_t n) {
    std::string s;
    for (size_t k = 0; k < n; ++k) {
        if (k > 0) s += ' ';
        s += r.pick(kWords);
    }
    return s;
}

// Paragraphs of text with CR LF line ends, lines of at most about 72 characters, up to
// about bytes.
std::string paragraphs(Random& r, size_t bytes) {
    // Finished lines collect in out while line holds the one being filled; the loop's test counts
    // both, so the text passes the wanted size by little more than one word and the ending.
    std::string out, line;
    while (out.size() + line.size() < bytes) {
        const std::string w = r.pick(kWords);
        // The 1 is the space before the word: a line of 66 takes a word of 5 (72 in all), but a
        // word of 6 would make 73 and starts a new line.
        if (line.size() + w.size() + 1 > 72) {
            out += line + "\r\n";
            line.clear();
            // About one line break in six is doubled, and the empty line ends the paragraph.
            if (r.below(6) == 0) out += "\r\n";
        }
        if (!line.empty()) line += ' ';
        // The space has already been added, so line is empty here only for the first word of a
        // line, which gets the capital.
        line += line.empty() ? std::string(1, static_cast<char>(w[0] - 'a' + 'A')) + w.substr(1) : w;
    }
    return out + line + ".\r\n";
}

// Makes text that looks like base64 straight from random bits; no data is encoded. The size is
// rounded up to whole groups of three bytes, so no padding is needed. For 30000 bytes that is
// 40000 characters in 526 full lines and a rest, 41054 bytes with line ends.
std::string base64Lines(Random& r, size_t bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(bytes * 4 / 3 + bytes / 38 + 8);
    size_t col = 0;
    for (size_t k = 0; k < bytes; k += 3) {
        const uint64_t v = r.next();
        // Each character takes 6 of the low 24 bits of v, so one draw serves a whole group of
        // four.
        for (int q = 0; q < 4; ++q) out += kAlphabet[(v >> (6 * q)) & 63];
        // 76 is a multiple of 4, so the column meets it exactly; another line length must keep
        // that, or the lines would never break.
        if ((col += 4) == 76) {
            out += "\r\n";
            col = 0;
        }
    }
    return out + "\r\n";
}

// What replay is told about a message, and what it is.
struct Entry {
    // An index into kMailboxes.
    size_t mailbox = 0;
    bool spam = false, whitelisted = false;
    // 0 means none, and manifestEntry() then leaves the key out, as it does for empty texts.
    int listType = 0, matchKind = 0;
    std::string listText, matchText, address;
    enum class Size { plain, multipart, big } size = Size::plain;
    // Not written to the manifest: it steers the choice of sender in message() and the counts in
    // main.
    enum class Why { good, seenInGood, oneList, other } why = Why::good;
};

// The last number is 1 .. 254, so neither 0 nor 255 comes up.
std::string ipv4(Random& r, int a, int b, int c) {
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(r.below(254) + 1);
}

// The classification. About half spam: a few of it (0.6 %) from a correspondent who also
// writes good mail, a few (0.4 %) caught by one named list alone, the rest by blacklists,
// lists with a body or text match, list texts, match texts, body matches and time-outs.
Entry classify(Random& r) {
    Entry e;
    // The 6 is the number of rows in kMailboxes and has to change with it.
    e.mailbox = r.below(6);
    const size_t size = r.below(10000);
    // Of 10000 values, 0-9 give big (0.1 %) and 10-109 multipart (1 %).
    e.size = size < 10 ? Entry::Size::big : size < 110 ? Entry::Size::multipart : Entry::Size::plain;
    if (r.below(2) == 0) {
        // Good mail: some whitelisted, by From or by address, or on the a-wlist.
        const size_t w = r.below(100);
        // Out of 100, 0-3 take the first branch, 4-5 the second and 6 the third; the other 93 stay
        // good mail without a list. The commas keep the assignments of a branch in one statement,
        // which the else chain without braces needs.
        if (w < 4) e.listType = 3, e.whitelisted = true;
        else if (w < 6) e.listType = 4, e.whitelisted = true, e.address = ipv4(r, 198, 51, 100);
        else if (w < 7) e.listType = 5, e.whitelisted = true;
        return e;
    }
    e.spam = true;
    // A message of 1-3 MB (0.1 % of good mail, 0.05 % of all) is good mail: spam that large
    // would crowd the page's budget.
    if (e.size == Entry::Size::big) e.size = Entry::Size::plain;
    const char* const named[] = {"dnsbl.example.net", "zen.example.org", "bl.example.com"};
    const char* const inlineTexts[] = {"rbl.example.org", "spam words", "dul.example.net"};
    const char* const matches[] = {"casino", "lottery", "pills", "winner", "crypto", "offer"};
    const size_t c = r.below(10000);
    if (c < 60) e.why = Entry::Why::seenInGood;
    else if (c < 100) e.why = Entry::Why::oneList;
    else e.why = Entry::Why::other;
    if (e.why == Entry::Why::oneList) {
        // A named list with no matchKind. The switch below gives type 7 only together with a
        // match, so these messages are the only ones caught by a named list alone, and the count
        // in the summary is exact.
        e.listType = 7, e.listText = r.pick(named), e.address = ipv4(r, 192, 0, 2);
        return e;
    }
    // Nine equally likely verdicts. Spam marked seenInGood comes through here too: it differs in
    // its sender, not in how it was caught.
    switch (r.below(9)) {
        case 0: e.listType = 1; break;
        case 1: e.listType = 2, e.address = ipv4(r, 203, 0, 113); break;
        case 2: e.listType = 2, e.address = ipv4(r, 203, 0, 113), e.matchKind = 2; break;
        case 3: e.listType = 7, e.listText = r.pick(named), e.address = ipv4(r, 192, 0, 2), e.matchKind = 2; break;
        case 4:
            e.listType = 7, e.listText = r.pick(named), e.address = ipv4(r, 192, 0, 2), e.matchKind = 4;
            e.matchText = r.pick(matches);
            break;
        case 5: e.listType = 8, e.listText = r.pick(inlineTexts); break;
        case 6: e.matchKind = 4, e.matchText = r.pick(matches); break;
        case 7: e.matchKind = 2; break;
        default: e.matchKind = 3, e.listText = r.pick(named); break;
    }
    return e;
}

// One message with CR LF line ends: a header of some 15-20 lines (Received chain, one
// folded field, now and then an encoded-word subject), then a text of 1.5-6 KB, some of it
// as text and HTML; a multipart message carries an attachment of 30-600 KB, a big one of
// 1-3 MB.
std::string message(size_t i, const Entry& e, Random& r, int64_t when) {
    const Mailbox& box = kMailboxes[e.mailbox];
    // Three sources: ordinary spam gets a made-up sender, seenInGood spam one of the first 40
    // correspondents, and good mail any correspondent with the low indexes favoured.
    const Sender from = e.spam && e.why != Entry::Why::seenInGood ? spammer(r)
                        : e.spam                                 ? correspondent(r.below(kSpamFromGood))
                                                                 : correspondent(r.skewed(kCorrespondents));
    std::string subject = e.spam ? r.pick(kSpamSubjects) : r.pick(kGoodSubjects);
    subject += " " + words(r, r.below(4));
    char id[48];
    // The index makes the id unique within a run; the random part is cut to 32 bits for its 8 hex
    // digits. The id also forms the MIME boundary.
    std::snprintf(id, sizeof id, "%06zu.%08" PRIx64, i, r.next() & 0xFFFFFFFFu);
    const time_t t = static_cast<time_t>(when);
    struct tm tm {};
    // Broken down as UTC, to fit the +0000 written below whatever the time zone of the machine.
    gmtime_r(&t, &tm);
    char date[64];
    // Day and month names follow the C locale; the program never calls setlocale, so they are the
    // English ones a mail date requires.
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);

    std::string h;
    h += "Return-Path: <" + from.address + ">\r\n";
    // Two to four hops of three lines each, where the lines starting with a tab continue the
    // Received field above them.
    const size_t hops = 2 + r.below(3);
    for (size_t k = 0; k < hops; ++k) {
        h += "Received: from relay" + std::to_string(r.below(40)) + ".example.net (relay.example.net [" +
             ipv4(r, 198, 18, static_cast<int>(r.below(200))) + "])\r\n";
        h += "\tby " + std::string(box.server) + " with ESMTP id " + std::to_string(r.next() % 100000000) + ";\r\n";
        h += "\t" + std::string(date) + "\r\n";
    }
    h += "Message-ID: <" + std::string(id) + "@" + from.address.substr(from.address.find('@') + 1) + ">\r\n";
    h += "Date: " + std::string(date) + "\r\n";
    h += "From: \"" + from.name + "\" <" + from.address + ">\r\n";
    h += "To: " + std::string(box.address) + "\r\n";
    if (r.below(20) == 0) {
        // In the Q encoding =C3=9F is one UTF-8 character and an underscore is a space. Only this
        // prefix is encoded; the drawn subject follows as plain text.
        h += "Subject: =?UTF-8?Q?" + std::string(e.spam ? "Gro=C3=9Fes_Angebot" : "Gr=C3=BC=C3=9Fe_aus_M=C3=BCnchen") +
             "?= " + subject + "\r\n";
    } else {
        h += "Subject: " + subject + "\r\n";
    }
    if (r.below(3) == 0) h += "X-Mailer: " + std::string(r.pick(kMailers)) + "\r\n";
    if (e.spam) h += "X-Spam-Level: " + std::string(1 + r.below(8), '*') + "\r\n";
    h += "MIME-Version: 1.0\r\n";

    // 1500 to 3499 bytes, and for one message in ten up to 2499 more, so at most 5998.
    const size_t textBytes = 1500 + r.below(2000) + (r.below(10) == 0 ? r.below(2500) : 0);
    const std::string text = "Hello,\r\n\r\n" + paragraphs(r, textBytes) + "\r\n-- \r\n" + from.name + "\r\n";
    // The underscore occurs neither in the base64 alphabet nor in kWords, so no body line can be
    // taken for a boundary. The equals sign is why the header has to quote the value.
    const std::string boundary = "=_bench_" + std::string(id);
    if (e.size != Entry::Size::plain) {
        // Sizes before encoding: base64 with its line ends takes 78 characters for 57 bytes, so
        // the file grows to about 1.37 times this.
        const size_t bytes = e.size == Entry::Size::big ? (1u << 20) + r.below(2u << 20) : 30000 + r.below(570000);
        h += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
        std::string b = "This is a multi-part message in MIME format.\r\n\r\n";
        b += "--" + boundary + "\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n"
             "Content-Transfer-Encoding: 7bit\r\n\r\n" + text + "\r\n";
        b += "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"file" + std::to_string(i % 1000) +
             ".bin\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"file" +
             std::to_string(i % 1000) + ".bin\"\r\n\r\n" + base64Lines(r, bytes);
        b += "--" + boundary + "--\r\n";
        return h + b;
    }
    if (r.below(4) == 0) {
        h += "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n\r\n";
        std::string b = "--" + boundary + "\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n\r\n" + text + "\r\n";
        // The HTML part draws its own words at half the size, so it is not a rendering of the
        // plain text beside it.
        b += "--" + boundary + "\r\nContent-Type: text/html; charset=\"us-ascii\"\r\n\r\n<html><body><p>" +
             paragraphs(r, textBytes / 2) + "</p></body></html>\r\n";
        b += "--" + boundary + "--\r\n";
        return h + b;
    }
    h += "Content-Type: text/plain; charset=\"us-ascii\"\r\nContent-Transfer-Encoding: 7bit\r\n\r\n";
    return h + text;
}

// Escapes only the quote and the backslash. Control characters would pass through and make invalid
// JSON; the names, paths and addresses given to it contain none.
std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

// The file path is relative to DIR and uses forward slashes. Optional keys are written only when
// they differ from the defaults of Entry.
std::string manifestEntry(const std::string& file, const Entry& e) {
    const Mailbox& box = kMailboxes[e.mailbox];
    std::string j = "{\"file\": " + jsonString(file) + ", \"server\": " + jsonString(box.server) +
                    ", \"user\": " + jsonString(box.user);
    if (e.spam) j += ", \"spam\": true";
    if (e.whitelisted) j += ", \"whitelisted\": true";
    if (e.listType != 0) j += ", \"listType\": " + std::to_string(e.listType);
    if (!e.address.empty()) j += ", \"address\": " + jsonString(e.address);
    if (!e.listText.empty()) j += ", \"listText\": " + jsonString(e.listText);
    if (e.matchKind != 0) j += ", \"matchKind\": " + std::to_string(e.matchKind);
    if (!e.matchText.empty()) j += ", \"matchText\": " + jsonString(e.matchText);
    return j + "}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--seed") == 0)) {
        std::fprintf(stderr, "usage: report_bench_mail DIR COUNT [--seed N]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const size_t count = std::strtoull(argv[2], nullptr, 10);
    const uint64_t seed = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 2027;
    // strtoull gives 0 for text without digits too, so a COUNT that is not a number ends here as
    // well.
    if (count == 0) {
        std::fprintf(stderr, "report_bench_mail: COUNT is a number of messages above 0\n");
        return 2;
    }
    // Creates one level only, so the parent of DIR must exist; a directory that is already there
    // is accepted.
    makeDir(dir);
    // Removed first and written again at the very end, so a run that stops on the way leaves no
    // input.txt. The result is ignored because a first run has none to remove.
    std::remove((dir + "/input.txt").c_str());
    makeDir(dir + "/config");
    writeFile(dir + "/config/config.dat",
              "# The report bench: every message logged and quarantined, in a folder per server and user.\r\n"
              "LOG_SPAM\r\nLOG_NON_SPAM\r\nSPLIT_LOGS\r\nQUARANTINE_SPAM\r\nQUARANTINE_NON_SPAM\r\n"
              "SERVER_LOGGING\r\nUSER_LOGGING\r\n");
    makeDir(dir + "/eml");

    // The Date fields run over the weeks before 2027-01-01, a message every 90 seconds.
    constexpr int64_t kEnd = 1798761600;
    size_t spam = 0, seenInGood = 0, oneList = 0, multipart = 0, big = 0;
    uint64_t bytes = 0;
    std::string manifest = "{\n  \"messages\": [\n";
    for (size_t i = 0; i < count; ++i) {
        char folder[24], name[32];
        std::snprintf(folder, sizeof folder, "%03zu", i / 200);
        std::snprintf(name, sizeof name, "%05zu.eml", i);
        // Runs on the first message of each folder, before its file is written: message 199 goes
        // to 000/00199.eml, and message 200 creates 001.
        if (i % 200 == 0) makeDir(dir + "/eml/" + folder);
        Random r(seed * 0x100000001B3ull + i);
        // Has to come before message(), which needs the Entry and continues the stream where
        // classify() left it.
        const Entry e = classify(r);
        // Times count back from kEnd, the last message being 90 seconds before it. With COUNT 1000
        // the first is 25 hours before, at 23:00 on 30 December 2026; another COUNT therefore
        // shifts the date of the same index.
        const std::string m = message(i, e, r, kEnd - static_cast<int64_t>(count - i) * 90);
        const std::string file = "eml/" + std::string(folder) + "/" + name;
        writeFile(dir + "/" + file, m);
        // JSON allows no comma after the last element, so only the earlier entries get one.
        manifest += "    " + manifestEntry(file, e) + (i + 1 < count ? ",\n" : "\n");
        // The comparisons and the flag add 0 or 1.
        spam += e.spam;
        seenInGood += e.why == Entry::Why::seenInGood;
        oneList += e.why == Entry::Why::oneList;
        multipart += e.size == Entry::Size::multipart;
        big += e.size == Entry::Size::big;
        bytes += m.size();
    }
    // Written after the mail, so each file it names is already on disk.
    writeFile(dir + "/manifest.json", manifest + "  ]\n}\n");
    char summary[512];
    std::snprintf(summary, sizeof summary,
                  "messages\t%zu\nspam\t%zu\nspam from a sender of good mail\t%zu\nspam of one named list alone\t%zu\n"
                  "multipart 30-600 KB\t%zu\nbig 1-3 MB\t%zu\nbytes\t%" PRIu64 "\n",
                  count, spam, seenInGood, oneList, multipart, big, bytes);
    writeFile(dir + "/input.txt", summary);
    std::fputs(summary, stdout);
    return 0;
}
