#pragma once
#include <algorithm>
#include <chrono>

namespace tavok {

// The shortest of runs timed calls of fn, in seconds: the figure least disturbed by other load.
template <typename Fn>
double BestTime(Fn&& fn, int runs = 5) {
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        fn();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace tavok
