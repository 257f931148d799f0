// What the store commands need of the machine beyond files and the console: the
// platform's charsets (for encoded words and previews alike), the names the plug-in
// gives files (its host's ANSI code page), an Os for the plug-in's settings code, the
// clock and the plug-in's version record. Windows gives the real ones (store_main.cpp); tests give their own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/text/charsets.h"
#include "os/os.h"

namespace brindlow {
namespace store {

class StoreSystem {
public:
    virtual ~StoreSystem() = default;

    // The charsets beyond the ones the portable code decodes itself (on Windows,
    // MultiByteToWideChar's code pages), and the system's code page.
    virtual const tools::Charsets& charsets() = 0;
    // The bytes the plug-in names this path (UTF-8) with, or nothing when some character
    // of it has no form in that code page.
    virtual std::optional<std::string> pluginName(const std::string& utf8) = 0;
    // The other way: a name in the plug-in's bytes as UTF-8.
    virtual std::string fromPluginName(std::string_view ansi) = 0;
    // An Os for the plug-in's settings code whose module file is modulePath (UTF-8): it
    // opens the files the core names and never shows a box.
    virtual std::unique_ptr<Os> settingsOs(const std::string& modulePath) = 0;
    // Seconds since 1970-01-01 UTC.
    virtual int64_t now() = 0;
    // The brindlow.dll the tool uses when --dll does not name one.
    virtual std::string defaultDllPath() = 0;
    // The file version "a.b.c.d" of the DLL at path, read without loading it; empty when
    // there is none.
    virtual std::string dllVersion(const std::string& path) = 0;
};

}  // namespace store
}  // namespace brindlow
