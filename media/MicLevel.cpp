// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "MicLevel.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kSilentDb = -100.0f;
constexpr int kBlockMs = 20;
constexpr int kVoicedMs = 1000;
constexpr float kLowSpeechDb = -36.0f;
constexpr float kClearQuietDb = -33.0f;
} // namespace

void MicLevel::reset()
{
    m_blockDb.clear();
    // A 5 s window holds 250 blocks; reserving keeps add() free of allocations.
    m_blockDb.reserve(256);
    m_blockSumSquares = 0.0;
    m_blockCount = 0;
    m_blockSamples = 0;
    m_peak = 0.0f;
    m_lowRun = 0;
    m_warmupWindows = 2;
    m_quiet = false;
}

void MicLevel::add(const float* samples, int count, int sampleRate)
{
    if (!samples || count <= 0 || sampleRate <= 0)
        return;
    const int perBlock = std::max(1, sampleRate / 50);
    if (perBlock != m_blockSamples) {
        // A block must hold one rate only: the half-filled one is dropped.
        m_blockSumSquares = 0.0;
        m_blockCount = 0;
        m_blockSamples = perBlock;
    }
    for (int i = 0; i < count; ++i) {
        const float x = samples[i];
        m_blockSumSquares += double(x) * double(x);
        m_peak = std::max(m_peak, std::fabs(x));
        if (++m_blockCount >= m_blockSamples)
            endBlock();
    }
}

void MicLevel::endBlock()
{
    const double mean = m_blockSumSquares / std::max(m_blockCount, 1);
    m_blockDb.push_back(mean > 1e-10 ? float(10.0 * std::log10(mean)) : kSilentDb);
    m_blockSumSquares = 0.0;
    m_blockCount = 0;
}

MicLevel::WindowStats MicLevel::closeWindow()
{
    WindowStats s;
    s.peakDb = m_peak > 0.0f ? float(20.0 * std::log10(double(m_peak))) : kSilentDb;
    m_peak = 0.0f;

    if (!m_blockDb.empty()) {
        // The window's levels are not needed in time order any more: sort them in place.
        std::vector<float>& levels = m_blockDb;
        std::sort(levels.begin(), levels.end());
        s.noiseDb = levels[levels.size() / 10];
        const float threshold = std::max(s.noiseDb + 10.0f, -60.0f);
        // levels is sorted, so the speech blocks are its tail.
        const auto firstSpeech = std::lower_bound(levels.begin(), levels.end(), threshold);
        const auto speechCount = std::size_t(levels.end() - firstSpeech);
        s.speechMs = int(speechCount) * kBlockMs;
        if (speechCount > 0)
            s.speechDb = *(firstSpeech + speechCount / 2);
        s.voiced = s.speechMs >= kVoicedMs;
        levels.clear();
    }

    if (m_warmupWindows > 0) {
        --m_warmupWindows;
        s.voiced = false;
        return s;
    }
    if (s.voiced) {
        if (s.speechDb < kLowSpeechDb) {
            if (m_lowRun >= 1)
                m_quiet = true;
            ++m_lowRun;
        } else {
            m_lowRun = 0;
            if (s.speechDb >= kClearQuietDb)
                m_quiet = false;
        }
    }
    return s;
}
