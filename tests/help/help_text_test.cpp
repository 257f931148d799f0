// Every --help of the three tools, through each tool's own run as a user asks for it
// (--help, /?, /help, -? and each of brindlow-store's commands): every line fits a
// console of 80 columns with room for the cursor, 79 characters at most.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check/report.h"
#include "common/exit_codes.h"
#include "common/memory_file_system.h"
#include "common/memory_machine.h"
#include "common/text/fake_charsets.h"
#include "common/text/utf8.h"
#include "replay/run.h"
#include "store/commands.h"

namespace brindlow {
namespace {

constexpr size_t kColumns = 79;

// A plug-in that is never loaded: help asks nothing of it.
class NoPlugin final : public replay::PluginHost {
public:
    // load and handOver answer with an error, so a run that did reach them would be told of a
    // failure instead of going on as if a plug-in were there.
    tools::Status load(const std::string&) override { return tools::Status::error("not for help"); }
    bool acceptsVersion(const std::string&) override { return false; }
    std::string pluginName() override { return std::string(); }
    int32_t loadConfig(const std::string&) override { return 0; }
    tools::Status handOver(const replay::HandOver&, int32_t) override { return tools::Status::error("not for help"); }
    void releaseConfig(int32_t) override {}
    void unload() override {}
    std::vector<replay::Box> boxes() override { return {}; }
};

// Only the console is renewed between calls; fs, stop and machine carry over from one help to the
// next. fs must stay declared ahead of machine, which is built from it, since members are
// constructed in that order.
struct Tool {
    tools::MemoryFileSystem fs;
    tools::StringConsole console;
    tools::StopFlag stop;
    tools::MemoryMachine machine{fs};

    // What the tool prints for args; the exit code must be 0.
    std::string help(const std::string& tool, const std::vector<std::string>& args) {
        console = tools::StringConsole();
        int code = -1;
        if (tool == "brindlow-replay") {
            NoPlugin plugin;
            replay::ReplayEnv env{{fs, console, stop, machine}, plugin, nullptr};
            code = replay::runReplay(args, env);
        } else if (tool == "brindlow-check") {
            tools::ToolEnv env{fs, console, stop, machine};
            code = check::runCheck(args, env);
        } else {
            // Every name but the two above comes here, so another tool needs a branch of its own;
            // without one it would be given the store's help.
            tools::FakeCharsets charsets;
            store::StoreEnv env{{fs, console, stop, machine}, charsets};
            code = store::runStore(args, env);
        }
        EXPECT_EQ(code, tools::kExitOk) << tool << ": " << console.errText;
        EXPECT_EQ(console.errText, "") << tool;
        return console.outText;
    }
};

TEST(HelpTexts, EveryLineOfEveryHelpFitsSeventyNineColumns) {
    // Three tools with five forms and five commands with four make 35 runs; -h is asked of the
    // tools alone.
    std::vector<std::pair<std::string, std::vector<std::string>>> asked;
    for (const char* tool : {"brindlow-replay", "brindlow-check", "brindlow-store"})
        for (const char* form : {"--help", "/?", "/help", "-?", "-h"}) asked.push_back({tool, {form}});
    for (const char* command : {"verify", "search", "export", "prune", "report"})
        for (const char* form : {"--help", "/?", "/help", "-?"}) asked.push_back({"brindlow-store", {command, form}});

    Tool tool;
    for (const auto& [name, args] : asked) {
        std::string shown = name;
        for (const std::string& a : args) shown += " " + a;
        const std::string text = tool.help(name, args);
        ASSERT_FALSE(text.empty()) << shown;
        // For a command, too, name is the tool's, so this shows that the store printed a usage,
        // not which command's.
        EXPECT_NE(text.find("usage: " + name), std::string::npos) << shown << ":\n" << text;
        size_t start = 0, number = 1;
        while (start < text.size()) {
            // A last line without a newline is still measured, and a text that ends in one gives
            // no empty line after it, since start then equals the size.
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            // Characters are counted, not bytes, so a letter of two bytes takes one column.
            EXPECT_LE(tools::utf8Length(line), kColumns)
                << shown << ", line " << number << " (" << tools::utf8Length(line) << " columns): " << line;
            // A tab counts as one character above but can move the cursor several columns, so the
            // limit would not hold with tabs.
            EXPECT_EQ(line.find('\t'), std::string::npos) << shown << ", line " << number;
            start = end + 1;
            ++number;
        }
    }
}

}  // namespace
}  // namespace brindlow
