// A 1 GiB message through the real DLL (`make soak`, not part of `make test`): its copy
// must be byte-identical, and the process's peak memory must be what a 1 MiB message
// left it, since the copy goes through fixed buffers whatever the message's size.
#include <cstdio>

#include "tests/wine/plugin_fixture.h"
#include "reliability_support.h"

#include <psapi.h>  // after <windows.h>, which the stand-in brings

namespace {

using reliability::Sample;

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kBigBody = 1024 * kMiB;
constexpr size_t kBlock = 1 << 20;

// The body's bytes, made again block by block wherever they are needed: no copy of
// the whole body is ever held. Every block differs, so a block out of place shows.
void fillBlock(uint64_t offset, char* block, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const uint64_t k = offset + i;
        block[i] = static_cast<char>((k ^ (k >> 8) ^ (k >> 16) ^ (k >> 24)) & 0xFF);
    }
}

bool writeBody(const std::string& path, uint64_t size) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::vector<char> block(kBlock);
    bool ok = true;
    for (uint64_t at = 0; ok && at < size; at += kBlock) {
        const DWORD n = static_cast<DWORD>(std::min<uint64_t>(kBlock, size - at));
        fillBlock(at, block.data(), n);
        DWORD wrote = 0;
        ok = WriteFile(h, block.data(), n, &wrote, nullptr) && wrote == n;
    }
    CloseHandle(h);
    return ok;
}

// The copy must be the headers and then exactly the body's bytes.
bool copyMatches(const std::string& path, const std::string& headers, uint64_t bodySize, std::string* why) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return *why = "no copy at " + path, false;
    std::vector<char> got(kBlock), want(kBlock);
    DWORD n = 0;
    bool ok = ReadFile(h, got.data(), static_cast<DWORD>(headers.size()), &n, nullptr) && n == headers.size() &&
              std::memcmp(got.data(), headers.data(), headers.size()) == 0;
    if (!ok) *why = "the headers differ";
    for (uint64_t at = 0; ok && at < bodySize; at += kBlock) {
        const DWORD size = static_cast<DWORD>(std::min<uint64_t>(kBlock, bodySize - at));
        fillBlock(at, want.data(), size);
        ok = ReadFile(h, got.data(), size, &n, nullptr) && n == size && std::memcmp(got.data(), want.data(), size) == 0;
        if (!ok) *why = "the body differs in the MiB at " + std::to_string(at / kMiB);
    }
    if (ok && ReadFile(h, got.data(), 1, &n, nullptr) && n != 0) ok = false, *why = "the copy runs on";
    CloseHandle(h);
    return ok;
}

struct Peak {
    uint64_t workingSet, pagefile;
};

Peak peakMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return {counters.PeakWorkingSetSize, counters.PeakPagefileUsage};
}

class Soak : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        loadPlugin();
    }
    // Records a message whose body of the given size is in a file, and checks its copy.
    void recordAndCheck(int32_t id, const std::string& dir, const std::string& subject, uint64_t bodySize) {
        Sample s;
        s.subject = subject;
        const std::string bodyPath = folder + "body-" + std::to_string(bodySize);
        ASSERT_TRUE(writeBody(bodyPath, bodySize)) << "not enough room for the body at " << bodyPath;
        HANDLE body = CreateFileA(bodyPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(body, INVALID_HANDLE_VALUE);
        standin::HostMessage m;
        s.fill(m);
        m.useHandle(body);
        const std::string week = reliability::periodNow();
        const DWORD start = GetTickCount();
        m.send(api, id);
        const DWORD took = GetTickCount() - start;
        CloseHandle(body);
        DeleteFileA(bodyPath.c_str());

        const std::vector<std::string> copies = reliability::copiesIn(dir + week);
        ASSERT_FALSE(copies.empty());
        std::string why;
        const std::string copy = dir + week + "\\" + copies.back();
        EXPECT_TRUE(copyMatches(copy, s.copy(), bodySize, &why)) << why;
        DeleteFileA(copy.c_str());
        std::printf("%s: %llu MiB body copied in %lu ms\n", subject.c_str(),
                    static_cast<unsigned long long>(bodySize / kMiB), static_cast<unsigned long>(took));
    }
};

TEST_F(Soak, AGibibyteMessageNeedsNoMoreMemoryThanAMebibyte) {
    const std::string dir = makeConfigDir("soak", "LOG_SPAM\nQUARANTINE_SPAM\n");
    const int32_t id = api.loadConfig(dir.c_str());
    recordAndCheck(id, dir, "warm-up", kMiB);
    recordAndCheck(id, dir, "one MiB", kMiB);
    const Peak small = peakMemory();
    recordAndCheck(id, dir, "one GiB", kBigBody);
    const Peak big = peakMemory();
    std::printf("peak working set: %llu KiB after 1 MiB, %llu KiB after 1 GiB\n"
                "peak pagefile use: %llu KiB after 1 MiB, %llu KiB after 1 GiB\n",
                static_cast<unsigned long long>(small.workingSet / 1024),
                static_cast<unsigned long long>(big.workingSet / 1024),
                static_cast<unsigned long long>(small.pagefile / 1024),
                static_cast<unsigned long long>(big.pagefile / 1024));
    ASSERT_GT(small.workingSet, 0u) << "GetProcessMemoryInfo gave nothing";
    // The checker's own 1 MiB blocks are already counted in the first figures.
    EXPECT_LT(big.workingSet - small.workingSet, 4 * kMiB);
    EXPECT_LT(big.pagefile - small.pagefile, 4 * kMiB);

    // The premise: the meter does see memory that the process takes and touches.
    const size_t probeSize = 32 * kMiB;
    char* probe = static_cast<char*>(VirtualAlloc(nullptr, probeSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(probe, nullptr);
    for (size_t at = 0; at < probeSize; at += 4096) probe[at] = 1;
    const Peak probed = peakMemory();
    VirtualFree(probe, 0, MEM_RELEASE);
    std::printf("peak working set after touching 32 MiB more: %llu KiB\n",
                static_cast<unsigned long long>(probed.workingSet / 1024));
    EXPECT_GT(probed.workingSet - big.workingSet, 16 * kMiB) << "the peak working set does not move";

    bool whole = false;
    const std::vector<std::string> lines =
        reliability::logLines(reliability::fileText(dir + reliability::periodNow() + "\\spamlog.log"), &whole);
    EXPECT_TRUE(whole);
    EXPECT_EQ(lines.size(), 3u);
}

}  // namespace
