// What a benchmark round costs: wall time and the processor time of this program and its children
// (the ExifTool processes), each the best over the rounds measured.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>

struct TCost {
    double Wall = 1e9; // seconds, best round
    double Cpu = 1e9;  // processor seconds of this program and its ExifTool children, best round
};

inline double CpuSeconds() {
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    auto s = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return s(self.ru_utime) + s(self.ru_stime) + s(children.ru_utime) + s(children.ru_stime);
}

// Runs once and keeps the best wall time and the best processor time seen.
inline void Measure(TCost& cost, const std::function<void()>& run) {
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    run();
    cost.Wall =
        std::min(cost.Wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cost.Cpu = std::min(cost.Cpu, CpuSeconds() - cpu);
}
