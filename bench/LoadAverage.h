// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The machine's load while a bench runs, printed beside its figures: other work on the machine
// only ever adds time.
#pragma once

#include <cstdio>
#include <string>
#include <thread>

// "load average 1.02 0.87 0.65 (1, 5, 15 min), 8 cores"; "load average unknown" off Linux.
inline std::string loadAverage()
{
    double one = 0, five = 0, fifteen = 0;
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    const bool read = f && std::fscanf(f, "%lf %lf %lf", &one, &five, &fifteen) == 3;
    if (f)
        std::fclose(f);
    if (!read)
        return "load average unknown";
    char line[96];
    std::snprintf(line, sizeof line, "load average %.2f %.2f %.2f (1, 5, 15 min), %u cores", one, five,
        fifteen, std::thread::hardware_concurrency());
    return line;
}
