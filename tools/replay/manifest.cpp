// Reads the replay manifest with nlohmann-json: a SAX pass over an input that reports how
// far it was read gives every key's and value's line and bounds the nesting, and only
// then is the document built and checked field by field. Called by brindlow-replay; the
// first fault found refuses the whole manifest. Texts from the manifest that a message
// quotes (field names, values, JSON syntax) go through tools::safeText.
#include "replay/manifest.h"

#include <iterator>
#include <map>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "common/options.h"
#include "common/safe_text.h"

namespace brindlow {
namespace replay {

using Json = nlohmann::json;

// A leading slash of either kind or a drive letter with its colon is enough, so "C:x.eml" also
// counts and gets no folder put before it. The empty string is not absolute, and the size test
// keeps the second form from reading past a short path.
bool isAbsolutePath(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

namespace {

// A character iterator that remembers, in a shared slot, the furthest point that the
// parser has read: at each SAX event that is the end of the event's token, plus at
// most one character the lexer looked ahead.
class TrackingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The parser works on copies of the iterator, so progress is kept behind a pointer they share
    // rather than in the iterator itself. The slot must outlive every copy.
    TrackingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
    reference operator*() const { return *at_; }
    TrackingIterator& operator++() {
        ++at_;
        // The slot only moves forward: a copy that lags behind cannot pull the mark back.
        if (*furthest_ < at_) *furthest_ = at_;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const TrackingIterator& other) const { return at_ != other.at_; }

private:
    const char* at_;
    const char** furthest_;
};

// Line numbers of points in the text, counted from the last point asked for: the
// parser's events come in order (bar a look-back of a few characters), so the whole
// pass costs one walk over the text.
class LineCounter {
public:
    explicit LineCounter(const char* begin) : at_(begin) {}
    int lineAt(const char* point) {
        while (at_ < point) line_ += *at_++ == '\n';
        while (at_ > point) line_ -= *--at_ == '\n';
        return line_;
    }

private:
    const char* at_;
    int line_ = 1;
};

// Line numbers (from 1) of every key and value, by the field name used in messages:
// "defaults.listType", "messages[2].file". Refuses nesting deeper than
// kMaxManifestDepth before anything deeper is read.
class LineRecorder : public nlohmann::json_sax<Json> {
public:
    LineRecorder(const char* begin, const char** furthest)
        : begin_(begin), furthest_(furthest), counter_(begin) {}

    std::map<std::string, int> keyLines, valueLines;
    bool hasDuplicate = false;  // a field given twice in one object: the first such
    std::string duplicate;      // its path, which is "" for an empty top-level name
    int duplicateLine = 0;
    std::string syntaxError;
    int syntaxLine = 0;
    bool tooDeep = false;
    int tooDeepLine = 0;

    // The line of the last token read: a look-ahead white-space character (the one
    // that ended a number) belongs to what follows, not to the token.
    int currentLine() {
        // For a 1 followed by a line feed, the lexer has to read the line feed to know that the
        // number is over, so the mark stands at the start of the next line. Stepping back over
        // white space puts it right after the 1 and gives the line the number is on.
        const char* end = *furthest_;
        while (end > begin_ && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' ||
                                end[-1] == '\r'))
            --end;
        return counter_.lineAt(end);
    }

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override {
        if (!deeper()) return false;
        std::string path = valuePath();
        value();
        frames_.push_back({true, path, {}, 0, {}});
        return true;
    }
    bool key(string_t& name) override {
        Frame& frame = frames_.back();
        frame.key = name;
        std::string path = memberPath(frame, name);
        if (!frame.keys.insert(name).second && !hasDuplicate) {
            hasDuplicate = true;
            duplicate = path;
            duplicateLine = currentLine();
            return false;
        }
        keyLines[path] = currentLine();
        return true;
    }
    bool end_object() override {
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        if (!deeper()) return false;
        std::string path = valuePath();
        value();
        frames_.push_back({false, path, {}, 0, {}});
        return true;
    }
    bool end_array() override {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        // "[json.exception.parse_error.101] parse error at line 2, column 5: syntax
        // error while parsing ..." -- keep what follows the column.
        std::string what = ex.what();
        size_t column = what.find("column ");
        size_t colon = column == std::string::npos ? column : what.find(": ", column);
        syntaxError = colon == std::string::npos ? what : what.substr(colon + 2);
        const char* at = begin_ + position;
        syntaxLine = counter_.lineAt(at > *furthest_ ? *furthest_ : at);
        return false;
    }

private:
    // One open object or list. An object uses key and keys, a list uses index, which is the number
    // of the element to come next.
    struct Frame {
        bool isObject;
        std::string path;
        std::string key;
        size_t index;
        std::set<std::string> keys;
    };

    static std::string memberPath(const Frame& frame, const std::string& name) {
        // The root object has an empty path, so its members are named "defaults" rather than
        // ".defaults".
        return frame.path.empty() ? name : frame.path + "." + name;
    }
    std::string valuePath() const {
        // With no frame open the value is the root itself, recorded under the empty path.
        if (frames_.empty()) return std::string();
        const Frame& frame = frames_.back();
        if (frame.isObject) return memberPath(frame, frame.key);
        return frame.path + "[" + std::to_string(frame.index) + "]";
    }
    // Whether one more level may start; false (and tooDeep) past the bound.
    bool deeper() {
        // The root is opened with no frames on the stack and counts as the first level, so at most
        // kMaxManifestDepth containers are ever open. This bound also protects the later
        // Json::parse, which runs only if this pass succeeded.
        if (frames_.size() < kMaxManifestDepth) return true;
        tooDeep = true;
        tooDeepLine = currentLine();
        return false;
    }
    bool value() {
        valueLines[valuePath()] = currentLine();
        // Advances after the line is stored, so the first element is recorded as [0]. Members of
        // an object are told apart by key and need no count.
        if (!frames_.empty() && !frames_.back().isObject) ++frames_.back().index;
        return true;
    }

    const char* begin_;
    const char** furthest_;
    LineCounter counter_;
    std::vector<Frame> frames_;
};

// Translates a JSON value into the neutral form that setField checks. Kinds with no counterpart
// stay other and carry only a text for the refusal, such as "a list", "null" or the digits of a
// fraction.
RawValue rawOf(const Json& value) {
    RawValue raw(RawValue::other);
    // The unsigned test comes before the integer test because the library's is_number_integer() is
    // true for unsigned numbers too. 9223372036854775807 still fits and becomes an integer;
    // 9223372036854775808 does not and arrives as other, with its digits as text.
    if (value.is_boolean()) {
        raw.kind = RawValue::boolean;
        raw.flag = value.get<bool>();
    } else if (value.is_number_unsigned()) {
        uint64_t n = value.get<uint64_t>();
        if (n <= static_cast<uint64_t>(INT64_MAX)) {
            raw.kind = RawValue::integer;
            raw.number = static_cast<int64_t>(n);
        } else {
            raw.string = value.dump();
        }
    } else if (value.is_number_integer()) {
        raw.kind = RawValue::integer;
        raw.number = value.get<int64_t>();
    } else if (value.is_string()) {
        raw.kind = RawValue::text;
        raw.string = value.get<std::string>();
    } else if (value.is_object()) {
        raw.string = "an object";
    } else if (value.is_array()) {
        raw.string = "a list";
    } else {
        raw.string = value.dump();
    }
    return raw;
}

class Checker {
public:
    Checker(const std::string& file, const LineRecorder& lines) : file_(file), lines_(lines) {}

    // "file:line: field "name"" for a value (or, with atKey, for its key).
    std::string where(const std::string& path, bool atKey = false) const {
        return file_ + ":" + std::to_string(lineOf(path, atKey)) + ": field \"" +
               tools::safeText(path) + "\"";
    }
    // Returns false in every case, so a caller can refuse with a single return statement. The text
    // in what is added as it stands; manifest text quoted in it has to go through safeText
    // beforehand.
    bool fail(const std::string& path, const std::string& what, std::string* error,
              bool atKey = false) const {
        *error = where(path, atKey) + ": " + what;
        return false;
    }

    // Applies every member of an object of classification fields to c.
    bool applyFields(const Json& object, const std::string& path, Classification& c,
                     const char* alsoAllowed, std::string* error) const {
        for (auto member = object.begin(); member != object.end(); ++member) {
            const std::string& name = member.key();
            std::string memberPath = path + "." + name;
            if (alsoAllowed != nullptr && name == alsoAllowed) continue;
            const FieldName* field = fieldByManifestName(name);
            if (field == nullptr) {
                std::vector<std::string> names;
                if (alsoAllowed != nullptr) names.push_back(alsoAllowed);
                for (const FieldName& f : kFieldNames) names.push_back(f.manifestName);
                return fail(memberPath, unknownField(name, names), error, true);
            }
            std::string reason;
            if (!setField(c, field->field, rawOf(member.value()), where(memberPath), &reason))
                return fail(memberPath, reason, error);
        }
        return true;
    }

    // "unknown field; did you mean "listType"? (known: file, spam, ...)".
    static std::string unknownField(const std::string& name, const std::vector<std::string>& known) {
        std::string list;
        for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
        const std::string near = tools::nearestWord(name, known);
        return "unknown field" + (near.empty() ? std::string() : "; did you mean \"" + near + "\"?") + " (known: " +
               list + ")";
    }

private:
    int lineOf(const std::string& path, bool atKey) const {
        if (atKey) {
            auto key = lines_.keyLines.find(path);
            if (key != lines_.keyLines.end()) return key->second;
        }
        auto value = lines_.valueLines.find(path);
        return value != lines_.valueLines.end() ? value->second : 1;
    }

    std::string file_;
    const LineRecorder& lines_;
};

}  // namespace

namespace {

bool parseInto(const std::string& manifestPath, const std::string& text,
               const Classification& base, std::vector<ManifestEntry>* entries,
               std::string* error) {
    const char* begin = text.data();
    const char* furthest = begin;
    LineRecorder lines(begin, &furthest);
    TrackingIterator first(begin, &furthest), last(begin + text.size(), &furthest);
    const bool parsed = Json::sax_parse(first, last, &lines, nlohmann::json::input_format_t::json,
                                        true, /*ignore_comments=*/true);
    if (lines.tooDeep) {
        *error = manifestPath + ":" + std::to_string(lines.tooDeepLine) +
                 ": nested deeper than " + std::to_string(kMaxManifestDepth) +
                 " levels (a manifest needs three: the object, its list of messages, an entry)";
        return false;
    }
    if (lines.hasDuplicate) {
        *error = manifestPath + ":" + std::to_string(lines.duplicateLine) + ": field \"" +
                 tools::safeText(lines.duplicate) + "\": given twice";
        return false;
    }
    if (!parsed) {
        *error = manifestPath + ":" + std::to_string(lines.syntaxLine) + ": not valid JSON: " +
                 tools::safeText(lines.syntaxError);
        // A Windows path written as it is typed: JSON takes a backslash as an escape.
        if (lines.syntaxError.find("after backslash") != std::string::npos)
            *error += "; write \\\\ or / in a path (\"C:\\\\Mail\\\\a.eml\" or \"C:/Mail/a.eml\")";
        return false;
    }
    Json root = Json::parse(text.begin(), text.end(), nullptr, false, true);
    Checker check(manifestPath, lines);
    if (!root.is_object()) {
        *error = manifestPath + ":1: the manifest must be an object with a \"messages\" list";
        return false;
    }
    for (auto member = root.begin(); member != root.end(); ++member) {
        if (member.key() != "defaults" && member.key() != "messages")
            return check.fail(member.key(), Checker::unknownField(member.key(), {"defaults", "messages"}),
                              error, true);
    }

    Classification defaults = base;
    auto foundDefaults = root.find("defaults");
    if (foundDefaults != root.end()) {
        if (!foundDefaults->is_object())
            return check.fail("defaults", "expected an object of classification fields", error);
        if (!check.applyFields(*foundDefaults, "defaults", defaults, nullptr, error)) return false;
    }

    auto messages = root.find("messages");
    if (messages == root.end()) {
        *error = manifestPath + ":1: field \"messages\": missing (the list of messages to replay)";
        return false;
    }
    if (!messages->is_array())
        return check.fail("messages", "expected a list of messages", error);

    const std::string folder = tools::folderOf(manifestPath);
    entries->reserve(messages->size());  // no second copy of the list while it grows
    for (size_t i = 0; i < messages->size(); ++i) {
        const Json& item = (*messages)[i];
        std::string path = "messages[" + std::to_string(i) + "]";
        ManifestEntry entry;
        entry.classification = defaults;
        std::string file;
        if (item.is_string()) {
            file = item.get<std::string>();
            entry.where = check.where(path);
        } else if (item.is_object()) {
            auto found = item.find("file");
            if (found == item.end())
                return check.fail(path, "missing \"file\" (the message, mbox or folder to replay)",
                                  error);
            if (!found->is_string())
                return check.fail(path + ".file",
                                  "expected a path, got " + tools::safeText(rawOf(*found).string),
                                  error);
            file = found->get<std::string>();
            entry.where = check.where(path + ".file");
            if (!check.applyFields(item, path, entry.classification, "file", error)) return false;
        } else {
            return check.fail(path, "expected an object with a \"file\", or a path", error);
        }
        if (file.empty()) return check.fail(path, "the file's path is empty", error);
        std::string reason;
        if (!checkClassification(entry.classification, &reason)) {
            *error = reason + " (for " + path + ")";
            return false;
        }
        entry.path = isAbsolutePath(file) ? file : folder + file;
        entry.shown = isAbsolutePath(file) ? tools::safeText(file) : folder + tools::safeText(file);
        entries->push_back(std::move(entry));
    }
    return true;
}

}  // namespace

bool parseManifest(const std::string& manifestPath, const std::string& text,
                   const Classification& base, std::vector<ManifestEntry>* entries,
                   std::string* error) {
    // Nothing is kept from a manifest refused half-way through its list.
    std::vector<ManifestEntry> parsed;
    // Cleared first, so a refusal leaves the caller with an empty list rather than the entries of
    // an earlier call.
    entries->clear();
    if (!parseInto(manifestPath, text, base, &parsed, error)) return false;
    entries->swap(parsed);
    return true;
}

bool loadManifest(tools::FileSystem& fs, const std::string& manifestPath,
                  const Classification& base, std::vector<ManifestEntry>* entries,
                  std::string* error) {
    entries->clear();
    std::unique_ptr<tools::ReadableFile> file;
    tools::Status opened = fs.openRead(manifestPath, &file);
    if (!opened.ok()) {
        *error = tools::describe(opened.path().empty() ? opened.withPath(manifestPath) : opened);
        return false;
    }
    std::string text;
    std::unique_ptr<char[]> chunk(new char[64 * 1024]);
    for (;;) {
        size_t got = 0;
        tools::Status read = file->read(chunk.get(), 64 * 1024, &got);
        if (!read.ok()) {
            *error = tools::describe(read.path().empty() ? read.withPath(manifestPath) : read);
            return false;
        }
        if (got == 0) break;
        text.append(chunk.get(), got);
    }
    return parseManifest(manifestPath, text, base, entries, error);
}

}  // namespace replay
}  // namespace brindlow
