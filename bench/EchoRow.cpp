// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "EchoRow.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

namespace {
// Measures how well a call's audio chain removes echo by running it twice on one simulated scene,
// with and without near-end speech, and comparing the outputs. run has makeScene fill the row's
// microphone and reference signals first, since the chains and the measures read them. Each
// chain's pair of outputs then goes through aligned, which takes out its delay, and measure, which
// turns it into figures. The gain-off pipeline goes first because the adaptive-gain figures are
// scaled against its output.
double power(const Signal& s, size_t from, size_t to)
{
    double p = 0;
    for (size_t i = from; i < to; ++i)
        p += double(s[i]) * s[i];
    // The small floor keeps a silent block from giving a zero divisor in measure's gain ratios.
    return p / double(to - from) + 1e-3;
}

// Mean power over the 20 ms frames from..to (seconds) where `gate` is (or is not) above -60 dBFS.
double gatedPower(const Signal& s, const Signal& gate, double from, double to, bool active = true)
{
    double sum = 0;
    size_t n = 0;
    const size_t end = std::min({ s.size(), gate.size(), size_t(to * kWireRate) });
    // A trailing part frame is dropped. The gate of 33 is an RMS level: 20 * log10(33 / 32768) is
    // about -59.9 dBFS.
    for (size_t f = size_t(from * kWireRate); f + kFrame <= end; f += kFrame)
        if ((power(gate, f, f + kFrame) > 33.0 * 33.0) == active)
            sum += power(s, f, f + kFrame) * kFrame, n += kFrame;
    return n ? sum / double(n) : 0.0;
}
} // namespace

// `played` must hold at least kSeconds at the device rate, 1440000 samples, since spk8 copies that
// many from its start.
void EchoRow::makeScene(const Samples& played, const Samples& nearSpeech)
{
    const auto n = size_t(kSeconds * kDeviceRate), talkFrom = size_t(kTalkEnd * kDeviceRate);
    const Signal spk = onMicClock(played, drift, n), echo = echoOf(spk, pathMs);
    const Samples talk = fit(nearSpeech, n - talkFrom, kDeviceRate, activeRms(echo)); // as loud as the echo
    Signal noise(n), nearEnd(n, 0.0f);
    std::copy(talk.begin(), talk.end(), nearEnd.begin() + std::ptrdiff_t(talkFrom));
    Rng hiss { 0x9e3779b9u };
    double pink = 0, sum = 0;
    for (float& v : noise)
        pink += 0.1 * (hiss.next() - pink), v = float(pink), sum += pink * pink;
    // Brings the noise from its measured power to noiseDbfs: at -60 the target RMS is 32768 *
    // 0.001, about 32.8.
    const double gain = 32768.0 * std::pow(10.0, noiseDbfs / 20.0) / std::sqrt(sum / double(n));
    mic.resize(n);
    micNoNear.resize(n);
    for (size_t i = 0; i < n; ++i)
        micNoNear[i] = echo[i] + float(noise[i] * gain), mic[i] = micNoNear[i] + nearEnd[i];
    mic8 = toWire(mic);
    echo8 = toWire(echo);
    near8 = toWire(nearEnd);
    // This reference stays on the speaker's clock, so it drifts against the microphone; the next
    // one is already on the microphone's clock.
    spk8 = toSamples(toWire(Signal(played.begin(), played.begin() + std::ptrdiff_t(n))));
    spkOnMicClock8 = toSamples(toWire(spk));
    speexMic = toSamples(mic8);
    speexMicNoNear = toSamples(toWire(micNoNear));
}

EchoRow::Outputs EchoRow::aligned(Outputs o) const
{
    const size_t from = size_t(kTalkEnd * kWireRate),
                 end = std::min(o.withNear.size(), o.echoOnly.size()) - 400;
    double best = -1;
    std::ptrdiff_t lag = 0;
    // Tries lags up to 399 samples, just under 50 ms at 8 kHz. Subtracting the runs cancels the
    // echo they share, so what correlates with near8 is the near-end speech.
    for (std::ptrdiff_t l = 0; l < 400; ++l) {
        double c = 0;
        for (size_t i = from; i + size_t(l) < end; ++i)
            c += double(o.withNear[i + size_t(l)] - o.echoOnly[i + size_t(l)]) * near8[i];
        if (c > best)
            best = c, lag = l;
    }
    // Both outputs lose the same lag and so stay paired sample for sample: with a lag of 120 (15
    // ms), sample 120 moves to index 0.
    o.withNear.erase(o.withNear.begin(), o.withNear.begin() + lag);
    o.echoOnly.erase(o.echoOnly.begin(), o.echoOnly.begin() + lag);
    return o;
}

EchoRow::Figures EchoRow::measure(const Outputs& o, const Outputs* gainOff) const
{
    Figures f;
    const double echoOut = gatedPower(o.echoOnly, echo8, kConvergedFrom, kTalkEnd);
    f.erle = db(gatedPower(mic8, echo8, kConvergedFrom, kTalkEnd) / echoOut);
    f.outEcho = dbfs(echoOut);
    f.outPause = dbfs(gatedPower(o.echoOnly, echo8, kConvergedFrom, kTalkEnd, false));
    Signal nearPart(std::min(o.withNear.size(), o.echoOnly.size()));
    for (size_t i = 0; i < nearPart.size(); ++i)
        nearPart[i] = o.withNear[i] - o.echoOnly[i];
    double leftover = gatedPower(o.echoOnly, echo8, kTalkEnd, kSeconds);
    if (gainOff) {
        const size_t block = kWireRate / 10,
                     end = std::min({ nearPart.size(), gainOff->withNear.size(), gainOff->echoOnly.size(),
                         size_t(kSeconds * kWireRate) });
        double sum = 0;
        size_t n = 0;
        for (size_t b = size_t(kTalkEnd * kWireRate); b + block <= end; b += block) {
            // If the gain is 20 dB with near-end speech and 30 dB without, the power gains are 100
            // and 1000, so the ratio is 0.1 and the leftover echo counts a tenth.
            const double ratio = power(o.withNear, b, b + block) / power(gainOff->withNear, b, b + block)
                / (power(o.echoOnly, b, b + block) / power(gainOff->echoOnly, b, b + block));
            for (size_t fr = b; fr < b + block; fr += kFrame)
                if (power(echo8, fr, fr + kFrame) > 33.0 * 33.0)
                    sum += power(o.echoOnly, fr, fr + kFrame) * kFrame * ratio, n += kFrame;
        }
        leftover = n ? sum / double(n) : 0.0;
    }
    // Near-end speech 25 dB above the echo at the output, against 0 dB at the microphone, gives an
    // ENR of 25 dB.
    f.enr = db(gatedPower(nearPart, near8, kTalkEnd, kSeconds) / leftover)
        - db(gatedPower(near8, near8, kTalkEnd, kSeconds) / gatedPower(echo8, echo8, kTalkEnd, kSeconds));
    return f;
}

EchoRow::Outputs EchoRow::pipeline(const Far& far, const Samples& played, Feed feed, bool autoGain, int* gaps)
{
    RunIn in;
    in.far = &far;
    in.drift = drift;
    in.feed = feed;
    in.autoGain = autoGain;
    in.mic = &mic;
    const RunOut withNear = runCall(in);
    in.mic = &micNoNear;
    const RunOut echoOnly = runCall(in);
    // The microphone's echo was made from `played`, so the run only fits its scene if the speaker
    // got the same samples again; one mismatch keeps the flag false.
    speakerSame = speakerSame && std::equal(withNear.played.begin(), withNear.played.end(), played.begin());
    *gaps = std::max(*gaps, echoOnly.gaps);
    if (feed == Feed::Played && !autoGain)
        estimate = echoOnly.ratio, confidentAt = echoOnly.confidentAt;
    return aligned({ Signal(withNear.wire.begin(), withNear.wire.end()),
        Signal(echoOnly.wire.begin(), echoOnly.wire.end()) });
}

Signal EchoRow::speexRun(const Samples& far, const Samples& in) const
{
    const int frame = kWireRate / 100;
    // The length is in samples, 8 per ms: a path of 50 ms gives 8 * 190 = 1520.
    SpeexEchoState* echo = speex_echo_state_init(frame, kWireRate / 1000 * (pathMs + kTailMs + 40));
    int rate = kWireRate, on = 1;
    speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    SpeexPreprocessState* pp = speex_preprocess_state_init(frame, kWireRate);
    speex_preprocess_ctl(pp, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
    speex_preprocess_ctl(pp, SPEEX_PREPROCESS_SET_DENOISE, &on);
    Samples out(in.size(), 0);
    for (size_t i = 0; i + size_t(frame) <= std::min(in.size(), far.size()); i += size_t(frame)) {
        speex_echo_cancellation(echo, in.data() + i, far.data() + i, out.data() + i);
        speex_preprocess_run(pp, out.data() + i);
    }
    speex_preprocess_state_destroy(pp);
    speex_echo_state_destroy(echo);
    return Signal(out.begin(), out.end());
}

void EchoRow::run(const Far& far, const Samples& played, const Samples& nearSpeech)
{
    makeScene(played, nearSpeech);
    const Outputs off = pipeline(far, played, Feed::Played, false, &playedGaps);
    playedOff = measure(off, nullptr);
    if (!full)
        return;
    playedOn = measure(pipeline(far, played, Feed::Played, true, &playedGaps), &off);
    resampled = measure(pipeline(far, played, Feed::Resampled, false, &resampledGaps), nullptr);
    speex = measure(aligned({ speexRun(spk8, speexMic), speexRun(spk8, speexMicNoNear) }), nullptr);
    speexOneClock = measure(
        aligned({ speexRun(spkOnMicClock8, speexMic), speexRun(spkOnMicClock8, speexMicNoNear) }), nullptr);
}
