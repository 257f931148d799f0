// The stop request of Ctrl-C: the Windows side sets it from its console handler; the
// command logic looks at it at its safe points and tests set it themselves.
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
