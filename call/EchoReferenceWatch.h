// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

/// Watches the echo canceller's far-end reference once a second: sustained starvation (five or
/// more new underruns a second, two seconds running) means the canceller adapted to silence while
/// the speaker still played; when the reference flows again (at most one new underrun) it must be
/// rebuilt. A plain value used by the call controller's statistics tick.
class EchoReferenceWatch
{
public:
    /// One tick with the processor's running underrun count; true: rebuild the canceller now
    /// (the caller restarts it, and its count, from 0).
    bool onTick(int underrunsTotal);
    /// Forgets the history (a new call, or the canceller restarted elsewhere).
    void reset() { *this = EchoReferenceWatch(); }
    /// The count the next tick is measured from (0 after the canceller restarted).
    void markAt(int underrunsTotal) { m_mark = underrunsTotal; }

    bool starved() const { return m_starved; }
    int starvedSeconds() const { return m_starvedSeconds; }

private:
    int m_mark = 0;
    int m_starvedSeconds = 0;
    bool m_starved = false;
};
