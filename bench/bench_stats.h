// Order statistics for the benchmarks: quantiles of per-round samples, and the paired
// ratio of two variants measured in the same rounds. Used by the Windows bench; an empty
// sample set, or pairs of unequal length, give NaN rather than a made-up number.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace brindlow {
namespace bench {

// Linear interpolation between the closest ranks; q in [0, 1].
inline double quantile(std::vector<double> samples, double q) {
    if (samples.empty()) return NAN;
    std::sort(samples.begin(), samples.end());
    const double position = q * static_cast<double>(samples.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(position));
    const size_t above = std::min(below + 1, samples.size() - 1);
    const double fraction = position - static_cast<double>(below);
    return samples[below] + (samples[above] - samples[below]) * fraction;
}

inline double median(const std::vector<double>& samples) { return quantile(samples, 0.5); }

// The median of numerator[i] / denominator[i]: both were taken in round i, next to each
// other, so a slow spell of the machine that hits one round cancels out of its ratio.
inline double pairedRatio(const std::vector<double>& numerator,
                          const std::vector<double>& denominator) {
    if (numerator.size() != denominator.size() || numerator.empty()) return NAN;
    std::vector<double> ratios;
    ratios.reserve(numerator.size());
    for (size_t i = 0; i < numerator.size(); ++i) ratios.push_back(numerator[i] / denominator[i]);
    return median(ratios);
}

}  // namespace bench
}  // namespace brindlow
