// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <sys/types.h>

// A PulseAudio server of our own, started as the tests start one (null sink "spk", source "mic"
// hearing it) in a private runtime directory; stopped when this goes, or when a signal ends the
// process (the server is a daemon: nothing else would stop it).
class PrivatePulse
{
public:
    PrivatePulse();
    ~PrivatePulse();
    bool up() const { return m_up; }

private:
    static bool run(const char* tool, const QStringList& args);

    static inline volatile pid_t s_pid = 0;
    QTemporaryDir m_dir;
    pid_t m_pid = 0;
    bool m_up = false;
};
