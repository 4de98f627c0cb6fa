// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <atomic>
#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

/// A starved machine in a test: the thread that makes it, and every thread made from it after,
/// keep to the first two cores this process may use, and `threads` busy loops run on them until
/// it goes. Other processes (the sandbox) are left on every core.
class BusyCores
{
public:
    explicit BusyCores(int threads)
    {
        sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t two;
        CPU_ZERO(&two);
        int kept = 0;
        for (int c = 0; c < CPU_SETSIZE && kept < 2; ++c) {
            if (CPU_ISSET(c, &m_before)) {
                CPU_SET(c, &two);
                ++kept;
            }
        }
        sched_setaffinity(0, sizeof two, &two);
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) { }
            });
    }
    ~BusyCores()
    {
        m_stop.store(true);
        for (std::thread& t : m_threads)
            t.join();
        sched_setaffinity(0, sizeof m_before, &m_before);
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    cpu_set_t m_before;
    std::atomic<bool> m_stop { false };
    std::vector<std::thread> m_threads;
};

/// Busy loops in processes of their own, pinned to one core until it goes: they starve that core
/// without being threads of this process.
class BusyProcesses
{
public:
    BusyProcesses(int count, int core)
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Only system calls and a loop: the fork copied this one thread of a threaded process.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                ::sched_setaffinity(0, sizeof one, &one);
                for (;;)
                    asm volatile("");
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyProcesses()
    {
        for (const pid_t pid : m_pids)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : m_pids)
            ::waitpid(pid, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;
    int started() const { return int(m_pids.size()); }

private:
    std::vector<pid_t> m_pids;
};
