// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

/// A back-off for something tried again after failures: the first wait, doubled per failure in
/// a row up to a cap.
class RetryDelays
{
public:
    RetryDelays(int firstMs, int capMs);

    /// The first wait from the environment variable `name` when it holds a positive number of
    /// ms, else `defaultFirstMs`; the end-to-end runs shorten it this way.
    static RetryDelays fromEnvironment(const char* name, int defaultFirstMs, int capMs);

    /// The wait after the `failures`-th failure in a row (1 for the first).
    int delayAfter(int failures) const;

private:
    int m_firstMs;
    int m_capMs;
};
