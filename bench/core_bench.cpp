// The native half of the benchmark: the pure per-message work of recording under Google
// Benchmark, with every allocation counted. Run by `make bench`; a benchmark whose message
// allocates fails with an error instead of reporting a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pure_work.h"

// ---------------------------------------------------------------- allocation counting
// The link wraps malloc, calloc and realloc (-Wl,--wrap), so every call from the core's
// objects and from this file lands here; operator new is replaced to go through malloc,
// so the C++ allocations of any library in the process are counted too.

namespace {
std::atomic<long> allocationCount{0};
}  // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);

void* __wrap_malloc(size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* block, size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __real_realloc(block, size);
}
}

// Out of memory ends the benchmark: there is nothing to measure without it.
void* operator new(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) std::abort();
    return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace brindlow {
namespace {

using bench::kBaseTime;
using bench::kTypicalCount;
using bench::Message;
using bench::recordPurely;
using bench::SinkOs;

// Runs body once per iteration, counts the allocations it made, and fails the benchmark
// when there were any.
template <class Body>
void measured(benchmark::State& state, Body body) {
    const long before = allocationCount.load();
    for (auto _ : state) body();
    const long allocations = allocationCount.load() - before;
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs/msg"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    if (allocations != 0) state.SkipWithError("the message allocated on the hot path");
}

void pureWork(benchmark::State& state, Message& m) {
    static SinkOs sink;
    StampClock clock{kBaseTime, 0};
    int64_t n = 0;
    size_t bytes = 0;
    measured(state, [&] {
        // Fifty messages a second: the sequence counts up and restarts as it would.
        bytes = recordPurely(m, clock, kBaseTime + n++ / 50, sink);
        benchmark::DoNotOptimize(bytes);
    });
    // Every benchmark reports the same counters (the CSV file needs it), so the line's
    // length goes into the label.
    state.SetLabel(std::to_string(bytes) + " line bytes");
}

void BM_PureWork(benchmark::State& state) {
    Message m;
    m.withHeaderCount(static_cast<int>(state.range(0)));
    pureWork(state, m);
}
BENCHMARK(BM_PureWork)->Arg(0)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(1000);

void BM_PureWorkValueLength(benchmark::State& state) {
    Message m;
    m.withValueLength(static_cast<size_t>(state.range(0)));
    pureWork(state, m);
}
BENCHMARK(BM_PureWorkValueLength)->Arg(16)->Arg(256)->Arg(1024)->Arg(4095)->Arg(5000);

// The steps one by one, at thirty header lines.

void BM_DescribeResult(benchmark::State& state) {
    Message m;
    char resultText[kResultTextCapacity];
    measured(state, [&] {
        describeResult(m.info.match, resultText, kResultTextCapacity);
        benchmark::DoNotOptimize(resultText);
    });
}
BENCHMARK(BM_DescribeResult);

void BM_Decide(benchmark::State& state) {
    Message m;
    measured(state, [&] {
        benchmark::DoNotOptimize(m.info);
        Decision d = decide(m.info, m.config);
        benchmark::DoNotOptimize(d);
    });
}
BENCHMARK(BM_Decide);

void BM_CaptureAndDerive(benchmark::State& state) {
    Message m;
    m.withHeaderCount(kTypicalCount);
    measured(state, [&] {
        CapturedHeaders headers;
        captureHeaders(m.lines.data(), m.count(), headers);
        LogTexts texts = deriveLogTexts(headers);
        benchmark::DoNotOptimize(texts);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_CaptureAndDerive);

void BM_Stamp(benchmark::State& state) {
    StampClock clock{kBaseTime, 0};
    int64_t n = 0;
    measured(state, [&] {
        const int64_t now = kBaseTime + n++ / 50;
        nextStamp(clock, now);
        StampTexts stamp;
        makeStampTexts(now, clock.sameSecondCount, stamp);
        benchmark::DoNotOptimize(stamp);
    });
}
BENCHMARK(BM_Stamp);

void BM_OutputDir(benchmark::State& state) {
    Message m;
    measured(state, [&] {
        OutputDir directory;
        benchmark::DoNotOptimize(planOutputDir(m.info, m.config, "200315", directory));
        benchmark::DoNotOptimize(directory);
    });
}
BENCHMARK(BM_OutputDir);

void BM_ComposeAndEmit(benchmark::State& state) {
    Message m;
    m.withHeaderCount(kTypicalCount);
    CapturedHeaders headers;
    captureHeaders(m.lines.data(), m.count(), headers);
    const LogTexts texts = deriveLogTexts(headers);
    char resultText[kResultTextCapacity];
    describeResult(m.info.match, resultText, kResultTextCapacity);
    static SinkOs sink;
    measured(state, [&] {
        LogLineSegments line;
        composeLogLine(logLineFields(m.info, m.config, "030415-14250100", resultText, texts), line);
        sink.rewind();
        emitLogLine(sink, nullptr, line);
        benchmark::DoNotOptimize(sink.used());
    });
}
BENCHMARK(BM_ComposeAndEmit);

// ---------------------------------------------------------------- the report

constexpr double kTargetNanoseconds = 2000;

// The medians of the repetitions as one console table in the order the benchmarks are
// declared (the repetitions ran interleaved at random), then one line per target: the
// pure work at thirty header lines against 2 us, and whether anything allocated.
class TargetReporter : public benchmark::ConsoleReporter {
public:
    TargetReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed_ = true;
                kept_.push_back(run);
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (median || single) kept_.push_back(run);
        }
    }
    void Finalize() override {
        std::stable_sort(kept_.begin(), kept_.end(), [](const Run& a, const Run& b) {
            return a.family_index != b.family_index ? a.family_index < b.family_index
                                                    : a.per_family_instance_index < b.per_family_instance_index;
        });
        ConsoleReporter::ReportRuns(kept_);
        ConsoleReporter::Finalize();
        for (const Run& run : kept_) {
            if (run.run_name.function_name == "BM_PureWork" && run.run_name.args == "30")
                pureWorkNs_ = run.GetAdjustedRealTime();
        }
        if (pureWorkNs_ > 0) {
            std::printf("\npure work per message, 30 header lines: %.0f ns (target < %.0f ns): %s\n",
                        pureWorkNs_, kTargetNanoseconds,
                        pureWorkNs_ < kTargetNanoseconds ? "met" : "MISSED");
        }
        std::printf("allocations on the hot path: %s\n",
                    failed_ ? "SOME (see the errors above)" : "none in any benchmark");
    }
    bool failed() const { return failed_; }

private:
    std::vector<Run> kept_;
    double pureWorkNs_ = 0;
    bool failed_ = false;
};

// The counting must be live, or "no allocation" would be a check that cannot fail.
bool countingWorks() {
    const long before = allocationCount.load();
    void* p = std::malloc(32);
    benchmark::DoNotOptimize(p);
    std::free(p);
    std::string* s = new std::string(100, 'x');
    benchmark::DoNotOptimize(s);
    delete s;
    return allocationCount.load() - before >= 2;
}

// The composed line of the typical message must be what the log format gives, or the
// benchmark would time the wrong work.
bool lineIsRight() {
    Message m;
    m.withHeaderCount(kTypicalCount);
    StampClock clock{kBaseTime, 0};
    SinkOs sink;
    const size_t n = recordPurely(m, clock, kBaseTime, sink);
    const std::string got(sink.bytes(), n);
    const std::string head = "030415-14250101 S-i blist 192.0.2.10          ";
    const std::string from = "<prizedesk@example.org>";
    return got.compare(0, head.size(), head) == 0 &&
           got.compare(head.size(), from.size(), from) == 0 && got.back() == '\n';
}

// `--profile MESSAGES HEADERS VALUE_LENGTH`: records that many messages purely and exits,
// with no benchmark library around them, so that a profiler's totals divided by MESSAGES
// are the cost of one message. A VALUE_LENGTH of 0 keeps the typical header values.
int profile(long messages, int headers, long valueLength) {
    Message m;
    if (valueLength > 0) {
        m.withValueLength(static_cast<size_t>(valueLength));
    } else {
        m.withHeaderCount(headers);
    }
    StampClock clock{kBaseTime, 0};
    static SinkOs sink;
    size_t bytes = 0;
    for (long i = 0; i < messages; ++i) bytes += recordPurely(m, clock, kBaseTime + i / 50, sink);
    std::printf("%ld messages, %d header lines, %zu line bytes in all\n", messages, m.count(), bytes);
    return bytes != 0 ? 0 : 1;
}

}  // namespace
}  // namespace brindlow

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--profile") == 0) {
        return brindlow::profile(std::atol(argv[2]), std::atoi(argv[3]), std::atol(argv[4]));
    }
    if (!brindlow::countingWorks()) {
        std::fprintf(stderr, "core_bench: allocation counting is not active (link without --wrap?)\n");
        return 1;
    }
    if (!brindlow::lineIsRight()) {
        std::fprintf(stderr, "core_bench: the composed log line is not the expected one\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    brindlow::TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
