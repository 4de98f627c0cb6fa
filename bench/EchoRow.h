// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// One row of bench_call_audio's echo table, measured as bench_aec measures it, at the wire rate.
#pragma once

#include "CallAudioScene.h"

// One row: its room, what the microphone hears (48 kHz, its own clock), what the measures and
// speexdsp need at the wire rate, and the figures.
struct EchoRow
{
    struct Outputs
    {
        Signal withNear, echoOnly;
    };
    struct Figures
    {
        double erle = 0, enr = 0, outEcho = 0, outPause = 0;
        // The output is no louder in the echo frames than in the far-end pauses: what is left of
        // the echo is under the noise floor, and ERLE and ENR measure that floor.
        bool atNoiseFloor() const { return outEcho <= outPause + 1.5; }
    };

    int pathMs = 0;
    double noiseDbfs = 0, drift = 0;
    bool full = true; // every chain, or only the pipeline as played with its gain off
    Signal mic, micNoNear, mic8, echo8, near8;
    Samples spk8, spkOnMicClock8, speexMic, speexMicNoNear;
    Figures playedOff, playedOn, resampled, speex, speexOneClock;
    int playedGaps = 0, resampledGaps = 0;
    bool speakerSame = true;
    // ClockDrift in the played runs: its ratio at the end, and when it was first sure (s; -1 never).
    double estimate = 1.0, confidentAt = -1;

    void run(const Far& far, const Samples& played, const Samples& nearSpeech);

private:
    void makeScene(const Samples& played, const Samples& nearSpeech);
    // Outputs moved back by their delay: the lag at which their near-end part best matches the
    // near-end speech (the processor holds the stream back about 15 ms).
    Outputs aligned(Outputs o) const;
    // ERLE over the converged echo frames of single talk; ENR over the double talk. With an
    // adaptive gain the echo-only run's leftover echo is first brought, per 100 ms, to the gain of
    // the run with near-end speech, each run's gain measured against its gain-off twin (bench_aec).
    Figures measure(const Outputs& o, const Outputs* gainOff) const;
    Outputs pipeline(const Far& far, const Samples& played, Feed feed, bool autoGain, int* gaps);
    // speexdsp's canceller and preprocessor (noise and residual echo suppression) at the wire rate,
    // its reference paired with the microphone sample for sample. The filter covers path + tail and
    // the 30 ms the drift moves the echo over the run.
    Signal speexRun(const Samples& far, const Samples& in) const;
};
