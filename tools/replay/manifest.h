// The replay manifest: a JSON file that names the messages to replay and how Korvane
// classified each. Read by brindlow-replay before anything is replayed; a manifest with
// any bad value is refused whole, with its file, line and field in the message.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "replay/classification.h"
#include "common/file_system.h"

namespace brindlow {
namespace replay {

// One entry of the "messages" list: a path (an .eml file, an mbox, or a folder of
// them) and the classification that applies to every message it yields.
struct ManifestEntry {
    std::string path;   // as given, made relative to the manifest's folder when not absolute
    std::string shown;  // path for messages: the manifest's own text through safeText
    std::string where;  // "manifest.json:12: field \"messages[3].file\"", for later errors
    Classification classification;
};

// JSON nested deeper than this is refused before anything deeper is read (a manifest
// needs three levels): the parser's memory stays bounded whatever the input.
constexpr size_t kMaxManifestDepth = 64;

// Parses the manifest text; manifestPath is used for relative paths and messages only.
// Classifications start from base, then the manifest's "defaults", then the entry's own
// fields. // and /* */ comments are allowed. On any fault returns false with one message
// "<file>:<line>: field \"<name>\": <what is wrong>" (or "<file>:<line>: <syntax error>",
// or "<file>:<line>: nested deeper than 64 levels ...").
bool parseManifest(const std::string& manifestPath, const std::string& text,
                   const Classification& base, std::vector<ManifestEntry>* entries,
                   std::string* error);

// Reads the file through fs, then parseManifest.
bool loadManifest(tools::FileSystem& fs, const std::string& manifestPath,
                  const Classification& base, std::vector<ManifestEntry>* entries,
                  std::string* error);

// Whether a path is absolute (a drive letter, or a leading slash or backslash).
bool isAbsolutePath(const std::string& path);

}  // namespace replay
}  // namespace brindlow
