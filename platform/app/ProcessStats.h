#pragma once

namespace kami {

// What the operating system accounts to this process, for the game's own measurements.
struct ProcessStats {
    double cpuSeconds = 0;  // user and system time of every thread so far
    double residentMiB = 0; // resident memory now
    double peakResidentMiB = 0;
    int threads = 0;
    double sinceStart = 0; // seconds since the process started
};

[[nodiscard]] ProcessStats ReadProcessStats();

} // namespace kami
