#pragma once
// The whole-path measurements count from the moment the bench script launched the program: it
// puts the wall clock of that moment, in nanoseconds, into QOR_BENCH_LAUNCH_NS.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace qor::bench {

inline double wall_ms() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Milliseconds since launch; negative when the script gave no launch time.
inline double ms_since_launch() {
    const char* launch = std::getenv("QOR_BENCH_LAUNCH_NS");
    if (!launch) {
        return -1;
    }
    return wall_ms() - static_cast<double>(std::strtoll(launch, nullptr, 10)) / 1e6;
}

// With QOR_BENCH_SMAPS naming a file, a copy of /proc/self/smaps goes there, so that the
// resident memory can be told apart by mapping (heap, each library, fonts) afterwards.
inline void copy_smaps_if_asked() {
    const char* to = std::getenv("QOR_BENCH_SMAPS");
    if (to == nullptr || *to == '\0') {
        return;
    }
    std::ifstream in("/proc/self/smaps");
    std::ofstream out(to);
    out << in.rdbuf();
}

inline long resident_kib() {
    copy_smaps_if_asked();
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

}  // namespace qor::bench
