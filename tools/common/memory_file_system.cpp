#include "common/memory_file_system.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <stdexcept>

#include "common/text/ascii.h"

namespace brindlow {
namespace tools {

namespace {

constexpr uint32_t kAccessDenied = 5;         // ERROR_ACCESS_DENIED
constexpr uint32_t kNotSameDevice = 17;       // ERROR_NOT_SAME_DEVICE
constexpr uint32_t kInvalidParameter = 87;    // ERROR_INVALID_PARAMETER
constexpr uint32_t kInvalidName = 123;        // ERROR_INVALID_NAME
constexpr uint32_t kCannotResolve = 1921;     // ERROR_CANT_RESOLVE_FILENAME
constexpr int kMostLinksFollowed = 63;        // as many reparse points as Windows follows

// The words Windows gives for the codes the fake uses, so that messages read alike.
std::string osText(uint32_t code) {
    switch (code) {
    case MemoryFileSystem::kNotFound: return "The system cannot find the file specified.";
    case MemoryFileSystem::kPathNotFound: return "The system cannot find the path specified.";
    case kAccessDenied: return "Access is denied.";
    case kNotSameDevice: return "The system cannot move the file to a different disk drive.";
    case MemoryFileSystem::kExists: return "The file exists.";
    case kInvalidParameter: return "The parameter is incorrect.";
    case kInvalidName: return "The filename, directory name, or volume label syntax is incorrect.";
    case MemoryFileSystem::kNotEmpty: return "The directory is not empty.";
    case MemoryFileSystem::kDirectory: return "The directory name is invalid.";
    case kCannotResolve: return "The name of the file cannot be resolved by the system.";
    default: return std::string();
    }
}

// Each failure is made here, as the Windows side makes its own: "nothing there" by the
// same two codes.
Status osError(const std::string& message, const std::string& path, uint32_t code) {
    if (code == MemoryFileSystem::kNotFound || code == MemoryFileSystem::kPathNotFound)
        return Status::notFound(message, path, code, osText(code));
    return Status::error(message, path, code, osText(code));
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Characters Windows refuses in a name.
bool isValidName(const std::string& name) {
    if (name.empty()) return false;
    // unsigned char, so that the bytes of a UTF-8 name from 0x80 up do not turn negative and count
    // as less than 0x20.
    for (unsigned char c : name) {
        if (c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*' ||
            c == '/' || c == '\\') {
            return false;
        }
    }
    return true;
}

}  // namespace

struct MemoryFileSystem::Node {
    EntryKind kind = EntryKind::directory;
    std::string name;    // as it was made
    std::string bytes;   // a file's
    std::string target;  // a link's, absolute
    uint64_t index = 0;
    int64_t modified = 0;
    std::map<std::string, std::shared_ptr<Node>> children;  // a folder's, by folded name
};

// The result of a walk. An absent last name is a success here, with node null and parent set,
// because createNew, makeDirectory and rename need the folder that takes the new entry.
struct MemoryFileSystem::Resolved {
    Parts parts;                  // the path reached, links and aliases replaced
    std::shared_ptr<Node> parent; // the folder of the last name (null for a drive)
    std::shared_ptr<Node> node;   // what is there, or null when nothing is
    std::string name;             // the last name, as given
};

class MemoryReadableFile final : public ReadableFile {
public:
    // node_ is shared, so reading goes on after the path was removed or renamed. path_ keeps the
    // spelling used at opening, which is what a failure set for "read" is matched with.
    MemoryReadableFile(MemoryFileSystem& fs, std::string path, std::shared_ptr<MemoryFileSystem::Node> node)
        : fs_(fs), path_(std::move(path)), node_(std::move(node)) {}

    Status read(char* buffer, size_t capacity, size_t* got) override {
        *got = 0;
        Status s = fs_.injected("read", path_);
        if (!s.ok()) return s;
        const std::string& bytes = node_->bytes;
        if (position_ < bytes.size()) {
            *got = std::min(capacity, bytes.size() - position_);
            bytes.copy(buffer, *got, position_);
            position_ += *got;
        }
        const auto writer = fs_.onRead_.find(MemoryFileSystem::fold(path_));
        if (writer != fs_.onRead_.end()) writer->second(++reads_);
        return Status();
    }

    bool look(FileInfo* out) override {
        out->kind = EntryKind::file;
        out->size = node_->bytes.size();
        out->modified = node_->modified;
        return true;
    }

private:
    MemoryFileSystem& fs_;
    std::string path_;
    std::shared_ptr<MemoryFileSystem::Node> node_;
    size_t position_ = 0;
    int reads_ = 0;
};

class MemoryWritableFile final : public WritableFile {
public:
    MemoryWritableFile(MemoryFileSystem& fs, std::string path, std::shared_ptr<MemoryFileSystem::Node> node)
        : fs_(fs), path_(std::move(path)), node_(std::move(node)) {}

    Status write(std::string_view bytes) override {
        if (closed_) return Status::error("cannot write: the file is closed", path_);
        Status s = fs_.injected("write", path_);
        if (!s.ok()) return s;
        node_->bytes.append(bytes);
        return Status();
    }

    Status close() override {
        if (closed_) return Status::error("cannot close: the file is closed", path_);
        // Marked closed before the failure is looked up: a close that fails still uses up the
        // file, and later writes and closes report it closed.
        closed_ = true;
        return fs_.injected("close", path_);
    }

private:
    MemoryFileSystem& fs_;
    std::string path_;
    std::shared_ptr<MemoryFileSystem::Node> node_;
    bool closed_ = false;
};

std::string MemoryFileSystem::fold(const std::string& text) { return asciiLowered(text); }

MemoryFileSystem::MemoryFileSystem() : current_("C:\\") {
    auto root = std::make_shared<Node>();
    root->name = "C:";
    root->index = nextIndex_++;
    drives_["c:"] = root;
}

// Makes a path absolute by text alone, so it need not exist. ".." drops the name before it even
// when that is a link, and does nothing at the root. With the current folder C:\a\b, "..\c" gives
// C:\a\c and "\c" gives C:\c.
MemoryFileSystem::Parts MemoryFileSystem::split(const std::string& path) const {
    std::string text = path;
    // "\\?\C:\..." names the same path without the length limit.
    if (text.size() >= 4 && isSeparator(text[0]) && isSeparator(text[1]) && text[2] == '?' && isSeparator(text[3])) {
        text.erase(0, 4);
    }
    Parts parts;
    size_t pos = 0;
    const bool hasDrive = text.size() >= 2 && text[1] == ':' &&
                          ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    // current_ is kept absolute and clean ("C:\" or "C:\a\b"), so its parts are plain.
    Parts current;
    current.drive = current_.substr(0, 2);
    for (size_t p = 3; p < current_.size();) {
        size_t q = current_.find('\\', p);
        if (q == std::string::npos) q = current_.size();
        if (q > p) current.names.push_back(current_.substr(p, q - p));
        p = q + 1;
    }
    // "D:x" with the current folder on C: starts at the root of D:, as no current folder is kept
    // for other drives.
    if (hasDrive) {
        parts.drive = std::string(1, static_cast<char>(text[0] >= 'a' ? text[0] - 'a' + 'A' : text[0])) + ":";
        pos = 2;
        if (pos < text.size() && isSeparator(text[pos])) {
            ++pos;
        } else if (fold(parts.drive) == fold(current.drive)) {
            parts.names = current.names;  // "C:name": relative to the drive's current folder
        }
    } else if (!text.empty() && isSeparator(text[0])) {
        parts.drive = current.drive;  // "\name": from the current drive's root
        pos = 1;
    } else {
        parts = current;
    }
    // The <= lets an empty rest, as in "C:", go round once and end at the break. Empty names from
    // doubled or trailing separators are passed over.
    while (pos <= text.size()) {
        size_t end = pos;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        const std::string name = text.substr(pos, end - pos);
        if (name == "..") {
            if (!parts.names.empty()) parts.names.pop_back();
        } else if (!name.empty() && name != ".") {
            parts.names.push_back(name);
        }
        if (end >= text.size()) break;
        pos = end + 1;
    }
    return parts;
}

// Builds the one spelling used in messages and, folded, in the keys of failures and aliases. A
// bare drive keeps its separator: "C:\".
std::string MemoryFileSystem::join(const Parts& parts) {
    std::string out = parts.drive + "\\";
    for (size_t i = 0; i < parts.names.size(); ++i) {
        if (i > 0) out += '\\';
        out += parts.names[i];
    }
    return out;
}

Status MemoryFileSystem::resolve(const std::string& path, bool followLast, Resolved* out) const {
    const Parts given = split(path);
    const std::string shown = join(given);
    std::deque<std::string> todo(given.names.begin(), given.names.end());
    Parts reached;
    std::vector<std::shared_ptr<Node>> chain;
    std::string lastName;  // as given, case and all
    int hops = 0;

    // Starts again from the root of target's drive with target's names still to walk.
    const auto restart = [&](const std::string& target) -> bool {
        const Parts t = split(target);
        const auto drive = drives_.find(fold(t.drive));
        if (drive == drives_.end()) return false;
        reached = Parts{t.drive, {}};
        chain.assign(1, drive->second);
        lastName.clear();
        todo.insert(todo.begin(), t.names.begin(), t.names.end());
        return true;
    };
    if (!restart(given.drive + "\\")) return osError("no such drive", shown, kPathNotFound);

    while (!todo.empty()) {
        const std::string name = todo.front();
        todo.pop_front();
        const bool last = todo.empty();
        const std::shared_ptr<Node>& folder = chain.back();
        if (folder->kind != EntryKind::directory) {
            return osError("not a folder on the way", shown, kPathNotFound);
        }
        const auto child = folder->children.find(fold(name));
        if (child == folder->children.end()) {
            // Aliases are tried when no real entry has the name, so a real one wins. In reached
            // the links are already replaced, so an alias has to be registered under its real
            // folder, not under a link to it.
            Parts aliasPath = reached;
            aliasPath.names.push_back(name);
            const auto alias = aliases_.find(fold(join(aliasPath)));
            if (alias != aliases_.end()) {
                // Links and aliases share one count, which ends a loop such as two links that
                // point at each other: the 64th hop fails.
                if (++hops > kMostLinksFollowed || !restart(alias->second)) {
                    return osError("cannot resolve", shown, kCannotResolve);
                }
                continue;
            }
            if (!last) return osError("no such folder on the way", shown, kPathNotFound);
            out->parts = reached;
            out->parts.names.push_back(name);
            out->parent = folder;
            out->node = nullptr;
            out->name = name;
            return Status();
        }
        const std::shared_ptr<Node> node = child->second;
        if (node->kind == EntryKind::link && (!last || followLast)) {
            if (++hops > kMostLinksFollowed) return osError("too many links (a loop?)", shown, kCannotResolve);
            if (!restart(node->target)) return osError("the link's target is on no drive", shown, kPathNotFound);
            continue;
        }
        // reached gets the spelling the entry was made with, lastName the one asked for, which
        // rename needs in order to change just the case of a name.
        reached.names.push_back(node->name);
        chain.push_back(node);
        lastName = name;
    }
    out->parts = reached;
    out->node = chain.back();
    // chain holds the drive alone when the path has no names; the null parent is how remove and
    // rename recognise a drive.
    out->parent = chain.size() > 1 ? chain[chain.size() - 2] : nullptr;
    out->name = lastName;
    return Status();
}

// Looks up a failure by operation and absolute path. The entry is not used up, so each later call
// that matches fails as well. Links are not followed first, so a failure set on a target is not
// met through a link to it.
Status MemoryFileSystem::injected(const std::string& operation, const std::string& fullPath) const {
    const auto it = failures_.find(operation + "|" + fold(fullPath));
    if (it == failures_.end()) return Status();
    return osError("cannot " + operation + " (injected)", fullPath, it->second);
}

// Makes the first count names as folders where they are missing, and the drive too. Links are not
// followed: a file or a link on the way throws, and folders made before it stay.
std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::makeFolders(const Parts& parts, size_t count) {
    auto& drive = drives_[fold(parts.drive)];
    if (!drive) {
        drive = std::make_shared<Node>();
        drive->name = parts.drive;
        drive->index = nextIndex_++;
    }
    std::shared_ptr<Node> folder = drive;
    for (size_t i = 0; i < count; ++i) {
        auto& child = folder->children[fold(parts.names[i])];
        if (!child) {
            child = std::make_shared<Node>();
            child->name = parts.names[i];
            child->index = nextIndex_++;
        } else if (child->kind != EntryKind::directory) {
            throw std::logic_error("MemoryFileSystem: " + join(parts) + ": " + child->name + " is not a folder");
        }
        folder = child;
    }
    return folder;
}

void MemoryFileSystem::addDirectory(const std::string& path) {
    const Parts parts = split(path);
    makeFolders(parts, parts.names.size());
}

// Adds a file with its folders. On an existing file it replaces the bytes and keeps the node, so
// its index stays and open readers see the new bytes.
void MemoryFileSystem::addFile(const std::string& path, const std::string& bytes) {
    const Parts parts = split(path);
    if (parts.names.empty()) throw std::logic_error("MemoryFileSystem: a file needs a name: " + path);
    auto folder = makeFolders(parts, parts.names.size() - 1);
    auto& node = folder->children[fold(parts.names.back())];
    if (node && node->kind != EntryKind::file) {
        throw std::logic_error("MemoryFileSystem: " + join(parts) + " is there and not a file");
    }
    if (!node) {
        node = std::make_shared<Node>();
        node->kind = EntryKind::file;
        node->name = parts.names.back();
        node->index = nextIndex_++;
    }
    node->bytes = bytes;
}

// The target is stored as absolute text and looked up at each walk, so it may be missing or be
// made later, and renaming the link does not change where it leads.
void MemoryFileSystem::addLink(const std::string& path, const std::string& target) {
    const Parts parts = split(path);
    if (parts.names.empty()) throw std::logic_error("MemoryFileSystem: a link needs a name: " + path);
    auto folder = makeFolders(parts, parts.names.size() - 1);
    auto& node = folder->children[fold(parts.names.back())];
    if (node) throw std::logic_error("MemoryFileSystem: " + join(parts) + " is there already");
    node = std::make_shared<Node>();
    node->kind = EntryKind::link;
    node->name = parts.names.back();
    node->index = nextIndex_++;
    // A relative target is taken from the link's folder, as a symbolic link's is.
    std::string absolute = target;
    const bool isAbsolute = (target.size() >= 2 && target[1] == ':') || (!target.empty() && isSeparator(target[0]));
    // For the link C:\a\l with the target "..\t" this builds "C:\a\..\t", which split turns into
    // C:\t.
    if (!isAbsolute) {
        Parts folderParts = parts;
        folderParts.names.pop_back();
        absolute = joinPath(join(folderParts), target);
    }
    node->target = join(split(absolute));
}

void MemoryFileSystem::setCurrentDirectory(const std::string& path) { current_ = join(split(path)); }

// The path is made absolute now, so a later change of the current folder does not move the
// failure. For "rename" it has to be the source path.
void MemoryFileSystem::failOn(const std::string& operation, const std::string& path, uint32_t osCode) {
    failures_[operation + "|" + fold(join(split(path)))] = osCode;
}

// Gives a path a second name, such as a short one: with C:\PROGRA~1 for C:\Program Files, resolve
// goes on in the long folder. list and paths do not show the alias.
void MemoryFileSystem::addAlias(const std::string& alias, const std::string& path) {
    aliases_[fold(join(split(alias)))] = join(split(path));
}

void MemoryFileSystem::setModified(const std::string& path, int64_t seconds) {
    Resolved r;
    if (!resolve(path, true, &r).ok() || r.node == nullptr || r.node->kind != EntryKind::file)
        throw std::logic_error("MemoryFileSystem: no file to stamp: " + path);
    r.node->modified = seconds;
}

void MemoryFileSystem::onRead(const std::string& path, std::function<void(int reads)> whileRead) {
    onRead_[fold(join(split(path)))] = std::move(whileRead);
}

bool MemoryFileSystem::exists(const std::string& path) const {
    Resolved r;
    return resolve(path, false, &r).ok() && r.node != nullptr;
}

// Follows links, and gives an empty string for a missing path or a folder just as for an empty
// file; exists tells a missing path apart.
std::string MemoryFileSystem::contents(const std::string& path) const {
    Resolved r;
    if (!resolve(path, true, &r).ok() || r.node == nullptr || r.node->kind != EntryKind::file) {
        return std::string();
    }
    return r.node->bytes;
}

// Every entry under every drive, sorted by bytes. Links are listed and not entered, so a link to
// its own parent cannot make the walk endless.
std::vector<std::string> MemoryFileSystem::paths() const {
    std::vector<std::string> out;
    const std::function<void(const std::string&, const Node&)> walk = [&](const std::string& at, const Node& folder) {
        for (const auto& entry : folder.children) {
            const std::string path = joinPath(at, entry.second->name);
            out.push_back(path);
            if (entry.second->kind == EntryKind::directory) walk(path, *entry.second);
        }
    };
    for (const auto& drive : drives_) walk(drive.second->name + "\\", *drive.second);
    std::sort(out.begin(), out.end());
    return out;
}

Status MemoryFileSystem::list(const std::string& dir, std::vector<DirEntry>* out) {
    out->clear();
    const std::string shown = join(split(dir));
    Status s = injected("list", shown);
    if (!s.ok()) return s;
    Resolved r;
    s = resolve(dir, true, &r);
    if (!s.ok()) return osError("cannot list", shown, s.osCode());
    if (r.node == nullptr) return osError("cannot list", shown, kPathNotFound);
    if (r.node->kind != EntryKind::directory) return osError("cannot list", shown, kDirectory);
    for (const auto& child : r.node->children) {
        DirEntry e;
        e.name = child.second->name;
        e.kind = child.second->kind;
        e.size = e.kind == EntryKind::file ? child.second->bytes.size() : 0;
        out->push_back(std::move(e));
    }
    std::sort(out->begin(), out->end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return Status();
}

Status MemoryFileSystem::info(const std::string& path, FileInfo* out) {
    const std::string shown = join(split(path));
    Status s = injected("info", shown);
    if (!s.ok()) return s;
    Resolved r;
    s = resolve(path, false, &r);
    if (!s.ok()) return osError("cannot look at", shown, s.osCode());
    if (r.node == nullptr) return osError("cannot look at", shown, kNotFound);
    out->kind = r.node->kind;
    out->size = r.node->kind == EntryKind::file ? r.node->bytes.size() : 0;
    out->modified = r.node->kind == EntryKind::file ? r.node->modified : 0;
    return Status();
}

Status MemoryFileSystem::identity(const std::string& path, FileId* out) {
    const std::string shown = join(split(path));
    Status s = injected("identity", shown);
    if (!s.ok()) return s;
    Resolved r;
    s = resolve(path, true, &r);
    if (!s.ok()) return osError("cannot identify", shown, s.osCode());
    if (r.node == nullptr) return osError("cannot identify", shown, kNotFound);
    out->volume = static_cast<unsigned char>(r.parts.drive[0]);
    out->index = r.node->index;
    return Status();
}

Status MemoryFileSystem::openRead(const std::string& path, std::unique_ptr<ReadableFile>* out) {
    const std::string shown = join(split(path));
    Status s = injected("openRead", shown);
    if (!s.ok()) return s;
    Resolved r;
    s = resolve(path, true, &r);
    if (!s.ok()) return osError("cannot open", shown, s.osCode());
    if (r.node == nullptr) return osError("cannot open", shown, kNotFound);
    if (r.node->kind != EntryKind::file) return osError("cannot open", shown, kAccessDenied);
    opened.push_back(shown);
    *out = std::make_unique<MemoryReadableFile>(*this, shown, r.node);
    return Status();
}

Status MemoryFileSystem::createNew(const std::string& path, std::unique_ptr<WritableFile>* out) {
    const std::string shown = join(split(path));
    Status s = injected("createNew", shown);
    if (!s.ok()) return s;
    Resolved r;
    s = resolve(path, false, &r);
    if (!s.ok()) return osError("cannot create", shown, s.osCode());
    if (r.node != nullptr) return osError("cannot create", shown, kExists);
    if (!isValidName(r.name)) return osError("cannot create", shown, kInvalidName);
    auto node = std::make_shared<Node>();
    node->kind = EntryKind::file;
    node->name = r.name;
    node->index = nextIndex_++;
    r.parent->children[fold(r.name)] = node;
    *out = std::make_unique<MemoryWritableFile>(*this, shown, node);
    return Status();
}

Status MemoryFileSystem::remove(const std::string& path) {
    const std::string shown = join(split(path));
    Status s = injected("remove", shown);
    if (!s.ok()) return s;
    Resolved r;
    s = resolve(path, false, &r);
    if (!s.ok()) return osError("cannot remove", shown, s.osCode());
    if (r.node == nullptr) return osError("cannot remove", shown, kNotFound);
    if (r.parent == nullptr) return osError("cannot remove a drive", shown, kAccessDenied);
    if (r.node->kind == EntryKind::directory && !r.node->children.empty()) {
        return osError("cannot remove", shown, kNotEmpty);
    }
    r.parent->children.erase(fold(r.name));
    removed.push_back(shown);
    return Status();
}

Status MemoryFileSystem::rename(const std::string& from, const std::string& to) {
    const std::string shownFrom = join(split(from)), shownTo = join(split(to));
    Status s = injected("rename", shownFrom);
    if (!s.ok()) return s;
    Resolved source, target;
    s = resolve(from, false, &source);
    if (!s.ok()) return osError("cannot rename", shownFrom, s.osCode());
    if (source.node == nullptr) return osError("cannot rename", shownFrom, kNotFound);
    if (source.parent == nullptr) return osError("cannot rename a drive", shownFrom, kAccessDenied);
    s = resolve(to, false, &target);
    if (!s.ok()) return osError("cannot rename to", shownTo, s.osCode());
    const bool sameEntry = target.node == source.node && target.parent == source.parent;
    if (target.node != nullptr && !sameEntry) return osError("cannot rename to", shownTo, kExists);
    if (!isValidName(target.name)) return osError("cannot rename to", shownTo, kInvalidName);
    if (target.parts.drive != source.parts.drive) {
        return osError("cannot rename to", shownTo, kNotSameDevice);
    }
    // A folder cannot go inside itself.
    const auto& a = source.parts.names;
    const auto& b = target.parts.names;
    if (!sameEntry && b.size() > a.size() &&
        std::equal(a.begin(), a.end(), b.begin(),
                   [](const std::string& x, const std::string& y) { return fold(x) == fold(y); })) {
        return osError("cannot rename into itself", shownTo, kInvalidParameter);
    }
    std::shared_ptr<Node> node = source.node;
    source.parent->children.erase(fold(source.name));
    node->name = target.name;
    target.parent->children[fold(target.name)] = node;
    return Status();
}

Status MemoryFileSystem::makeDirectory(const std::string& path) {
    const std::string shown = join(split(path));
    Status s = injected("makeDirectory", shown);
    if (!s.ok()) return s;
    Resolved r;
    s = resolve(path, false, &r);
    if (!s.ok()) return osError("cannot make the folder", shown, s.osCode());
    if (r.node != nullptr) return osError("cannot make the folder", shown, kExists);
    if (!isValidName(r.name)) return osError("cannot make the folder", shown, kInvalidName);
    auto node = std::make_shared<Node>();
    node->name = r.name;
    node->index = nextIndex_++;
    r.parent->children[fold(r.name)] = node;
    return Status();
}

Status MemoryFileSystem::fullPath(const std::string& path, std::string* out) {
    // Refused here because split would take an empty path for the current folder. Nothing is
    // looked up below, so the path need not exist.
    if (path.empty()) return osError("cannot make a full path of an empty one", path, kInvalidName);
    *out = join(split(path));
    return Status();
}

}  // namespace tools
}  // namespace brindlow
