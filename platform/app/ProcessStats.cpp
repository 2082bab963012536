/*
 * Takes one reading of this process's CPU time, memory, threads and age from getrusage and the
 * Linux /proc files. A source that cannot be read leaves its fields at their defaults.
 */
#include "platform/app/ProcessStats.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace kami {

ProcessStats ReadProcessStats() {
    ProcessStats s;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        s.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream in(line);
        std::string key;
        double value = 0;
        in >> key >> value;
        // The kernel gives these sizes in kB, so 204800 becomes 200 MiB.
        if (key == "VmRSS:")
            s.residentMiB = value / 1024.0;
        else if (key == "VmHWM:")
            s.peakResidentMiB = value / 1024.0;
        else if (key == "Threads:")
            s.threads = static_cast<int>(value);
    }
    // Field 22 of stat is the start time in clock ticks since boot; the command name before it
    // may hold spaces, so the fields are counted from its closing parenthesis.
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    if (auto close = stat.rfind(')'); close != std::string::npos) {
        // Skips the parenthesis and the space after it, so the first field read is number 3, where
        // the loop starts counting.
        std::istringstream in(stat.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 22 && in >> field; ++i)
            if (i == 22) {
                timespec now{};
                // This clock includes time spent suspended, as the start time does;
                // CLOCK_MONOTONIC would fall short after a suspend.
                clock_gettime(CLOCK_BOOTTIME, &now);
                // At 100 ticks a second, 5000 ticks mean 50 s after boot.
                const double started = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
                s.sinceStart =
                    static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
            }
    }
    return s;
}

} // namespace kami
