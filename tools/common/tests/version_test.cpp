// --version's report: the tool's version and build, the DLL's version record found or
// not, and a warning exactly when the two are different versions (the record's four
// numbers "0.0.0.9" are the tool's "0.0.9"), both shown as the record's numbers.
#include "common/version.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "host/version.h"

namespace brindlow {
namespace tools {
namespace {

const std::string kHead = "brindlow-check " + versionNumbersText() + " (build " + buildId() + ")\n";
const std::string kDll = "C:\\Program Files\\Brindlow\\brindlow.dll";

TEST(BuildId, IsOneWordOfText) {
    const std::string id = buildId();
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(id.find_first_of(" \t\r\n"), std::string::npos) << id;
}

// The four numbers of this build's version record, as the Windows side formats them.
std::string recordOfThisBuild() {
    const unsigned numbers[] = {BRINDLOW_VERSION_NUMBERS};
    std::string out;
    for (unsigned n : numbers) out += (out.empty() ? "" : ".") + std::to_string(n);
    return out;
}

TEST(VersionReport, SameVersionHasNoWarning) {
    for (const std::string& same : {recordOfThisBuild(), std::string(BRINDLOW_VERSION_TEXT),
                                    std::string(BRINDLOW_VERSION_TEXT ".0")}) {
        EXPECT_EQ(versionReport("brindlow-check", kDll, same, true),
                  kHead + "brindlow.dll: " + same + " (" + kDll + ")\n")
            << same;
    }
}

// The tool and the DLL in one form: the record's four numbers, as Explorer shows both.
TEST(VersionReport, TheToolIsNamedInTheFormOfTheRecord) {
    EXPECT_EQ(versionNumbersText(), recordOfThisBuild());
    EXPECT_EQ(versionReport("brindlow-replay", kDll, recordOfThisBuild(), true),
              "brindlow-replay " + recordOfThisBuild() + " (build " + buildId() + ")\nbrindlow.dll: " +
                  recordOfThisBuild() + " (" + kDll + ")\n");
}

TEST(VersionReport, AMissingDllAndAFileWithoutARecordAreToldApart) {
    EXPECT_EQ(versionReport("brindlow-check", kDll, "", false), kHead + "brindlow.dll: not found (" + kDll + ")\n");
    EXPECT_EQ(versionReport("brindlow-check", kDll, "", true),
              kHead + "brindlow.dll: not a DLL (" + kDll + " has no version record)\n");
}

TEST(VersionReport, AnotherVersionIsWarnedAbout) {
    for (const char* other : {"0.0.1.0", "0.0.0.8", "0.0.0.10", "0.0.9.1", "1.0.0.9", "0.0.0.9.1", "9", "0.0.0.09x",
                              "0..0.9", ".0.0.9", "0.0.0.9."}) {
        const std::string report = versionReport("brindlow-check", kDll, other, true);
        EXPECT_EQ(report, kHead + "brindlow.dll: " + other + " (" + kDll + ")\n" + "warning: brindlow.dll is version " +
                              other + ", not " + recordOfThisBuild() +
                              " as brindlow-check; use the brindlow.dll that came with the tool\n")
            << other;
    }
}

TEST(VersionReport, RecordTextIsShownSafely) {
    const std::string report = versionReport("brindlow-store", kDll, "0.0.0.9\x1B[2J", true);
    EXPECT_EQ(report.find('\x1B'), std::string::npos);
    EXPECT_NE(report.find("0.0.0.9\\x1B[2J"), std::string::npos) << report;
    EXPECT_NE(report.find("warning:"), std::string::npos) << report;
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
