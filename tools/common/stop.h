// The stop request of Ctrl-C: on Windows the one flag of the process belongs to the
// console handler's module (win/system.h) and the tools are handed a reference to it;
// the command logic looks at it at its safe points, and tests own and set their own.
#pragma once

#include <atomic>

namespace brindlow {
namespace tools {

class StopFlag {
public:
    void request() { requested_.store(true); }
    bool requested() const { return requested_.load(); }

private:
    std::atomic<bool> requested_{false};
};

}  // namespace tools
}  // namespace brindlow
