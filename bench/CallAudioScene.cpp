// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallAudioScene.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <cstring>

#include "AudioProcessor.h"
#include "ClockDrift.h"
#include "FrameInbox.h"
#include "LowPassFilter.h"
#include "StreamResampler.h"
#include "UplinkChain.h"

// Runs a phone call in simulated time and records what the audio chains produce. The first
// functions make the material: synthetic speech at a set level, its echo in a room, and its shift
// onto a microphone clock of another speed. runCall() takes a microphone signal and the far end's
// bursts and steps from one due event to the next, while its simulated sink reports progress back
// to the playout and the drift estimate.
const char* kFarText
    = "Thank you for calling the customer care line, this is the billing desk. I can see two "
      "open orders on your account from last week, and one of them is waiting for payment. "
      "Before we go on, could you please confirm the name and the postcode on the account? "
      "The second order was shipped on Tuesday and should reach you by the end of this week.";
const char* kNearText = "Yes, hello, I wanted to ask about the refund for the blue jacket, "
                        "the one I sent back two weeks ago. Nobody has called me about it.";

// Needs espeak-ng and sox on the path and returns no samples when either fails. The file names
// hold the voice but not the text, so a second text for the same voice overwrites the first.
Samples speak(const QString& dir, const char* voice, const char* text, int rate)
{
    const QString wav = dir + QStringLiteral("/%1.wav").arg(QLatin1String(voice));
    const QString raw = dir + QStringLiteral("/%1-%2.raw").arg(QLatin1String(voice)).arg(rate);
    if (QProcess::execute("espeak-ng", { "-v", voice, "-s", "155", "-w", wav, QString::fromUtf8(text) }) != 0
        || QProcess::execute("sox",
            { "-R", wav, "-t", "raw", "-r", QString::number(rate), "-e", "signed", "-b", "16", "-c", "1",
                raw }))
        return {};
    QFile f(raw);
    const QByteArray b = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    Samples s(size_t(b.size()) / 2);
    std::memcpy(s.data(), b.constData(), s.size() * 2);
    return s;
}

// Leaves out samples of magnitude 100 or less so that pauses do not pull the level down: 0, 300,
// -300 gives 300, not 245.
double activeRms(const Signal& s)
{
    double sum = 0;
    size_t n = 0;
    for (float v : s)
        if (std::fabs(v) > 100)
            sum += double(v) * v, ++n;
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// Repeats the speech with half a second of silence after each pass until n samples exist. An empty
// s still ends, because the silence alone fills the length.
Samples fit(const Samples& s, size_t n, int rate, double rms)
{
    Signal out;
    while (out.size() < n) {
        out.insert(out.end(), s.begin(), s.begin() + std::ptrdiff_t(std::min(s.size(), n - out.size())));
        out.insert(out.end(), std::min(size_t(rate / 2), n - out.size()), 0.0f);
    }
    const double g = rms / std::max(1.0, activeRms(out));
    Samples fitted(n);
    for (size_t i = 0; i < n; ++i)
        fitted[i] = int16_t(std::clamp(out[i] * g, -32767.0, 32767.0));
    return fitted;
}

// Builds an impulse response (direct sound, an inverted reflection 1.3 ms later, a noise tail
// decaying with a 20 ms time constant) and convolves x with it. The fixed seed gives the same room
// on each run.
Signal echoOf(const Signal& x, int delayMs)
{
    const size_t delay = size_t(kDeviceRate / 1000 * delayMs);
    Signal h(delay + size_t(kDeviceRate / 1000 * kTailMs), 0.0f);
    h[delay] = 0.30f;
    h[delay + size_t(kDeviceRate * 0.0013)] = -0.12f;
    Rng rng { 0x2545f491u };
    for (size_t i = delay + size_t(kDeviceRate * 0.002); i < h.size(); ++i)
        h[i] += float(
            0.06 / std::sqrt(3.0) * rng.next() * std::exp(-double(i - delay) / (0.020 * kDeviceRate)));
    Signal y(x.size(), 0.0f);
    for (size_t k = delay; k < h.size() && k < x.size(); ++k) {
        float* __restrict out = y.data() + k;
        const float* __restrict in = x.data();
        for (size_t i = 0, n = x.size() - k; i < n; ++i)
            out[i] += h[k] * in[i];
    }
    return y;
}

// Cubic interpolation through four neighbours, exact at whole positions: 0, 100, 100, 0 read
// midway between the hundreds gives 112.5. Neighbours outside the signal count as 0; p must not be
// negative, since the cast rounds toward zero.
float at(const Samples& s, double p)
{
    const auto k = std::ptrdiff_t(p);
    const auto x
        = [&](std::ptrdiff_t j) { return j >= 0 && size_t(j) < s.size() ? float(s[size_t(j)]) : 0.0f; };
    const float f = float(p - double(k)), xm = x(k - 1), x0 = x(k), x1 = x(k + 1), x2 = x(k + 2);
    return x0 + 0.5f * f * (x1 - xm + f * (2 * xm - 5 * x0 + 4 * x1 - x2 + f * (3 * (x0 - x1) + x2 - xm)));
}

Signal onMicClock(const Samples& played, double drift, size_t n)
{
    Signal out(n);
    // A fast microphone fits more samples into the same time: with drift 0.001 its sample 1001
    // hears what the speaker played at 1000.
    for (size_t i = 0; i < n; ++i)
        out[i] = at(played, double(i) / (1.0 + drift));
    return out;
}

Signal toWire(Signal x)
{
    LowPassFilter lp;
    lp.design(kWireRate, kDeviceRate);
    lp.process(x.data(), int(x.size()));
    StreamResampler r;
    r.reset(kDeviceRate, kWireRate);
    Signal out;
    r.process(x.data(), int(x.size()), out);
    return out;
}

Samples toSamples(const Signal& s)
{
    Samples out(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = int16_t(std::lround(std::clamp(s[i], -32767.0f, 32767.0f)));
    return out;
}

namespace {
// A 48 kHz sound card on the reference clock: written samples wait in QAudioSink's 400 ms buffer
// and are played one per tick; processed time counts what was played.
struct SimSink
{
    Samples data, out; // everything written; what the speaker sounded, one sample per tick
    size_t played = 0;
    // Brings the speaker up to ns. With 300 samples waiting and 480 ticks due, 300 are sounded and
    // 180 zeros follow; played moves only for real samples, so an underrun shows as a stall in
    // processedUs().
    void advance(int64_t ns)
    {
        for (const auto ticks = size_t(ns * kDeviceRate / 1000000000); out.size() < ticks;)
            out.push_back(played < data.size() ? data[played++] : int16_t(0));
    }
    qint64 processedUs() const { return qint64(played) * 1000000 / kDeviceRate; }
    // Takes what fits and returns those bytes; the caller keeps the rest. With 19000 samples
    // waiting in the 19200-sample buffer, a 480-sample write returns 400.
    qint64 write(const char* p, qint64 bytes)
    {
        const qint64 n = std::min<qint64>(bytes / 2, qint64(kDeviceRate * 4 / 10 - (data.size() - played)));
        data.insert(data.end(), reinterpret_cast<const int16_t*>(p), reinterpret_cast<const int16_t*>(p) + n);
        return n * 2;
    }
};

// Converts the speaker's samples to the microphone's clock before the processor gets them. The
// input is never trimmed, so pos stays an absolute index and its fraction carries over between
// calls.
struct ResampledFeed
{
    AudioProcessor* processor = nullptr;
    double step = 1.0; // speaker samples per microphone sample
    double pos = 0.0;
    Samples in, out;
    void feed(const char* p, qint64 bytes)
    {
        in.insert(
            in.end(), reinterpret_cast<const int16_t*>(p), reinterpret_cast<const int16_t*>(p) + bytes / 2);
        // at() reads up to two samples past pos; the last ones wait for the next feed instead of
        // being mixed with zeros.
        for (out.clear(); pos + 2 < double(in.size()); pos += step)
            out.push_back(int16_t(std::clamp(at(in, pos), -32767.0f, 32767.0f)));
        processor->renderPlayed(out.data(), int(out.size()));
    }
};

// The worker's inbox drain per frame.
struct Arrivals
{
    PlayoutChain* playout = nullptr;
    int peak = 0;

    void take(int seq, quint32 ssrc, const int16_t* pcm, int samples)
    {
        for (int i = 0; i < samples; ++i)
            peak = std::max(peak, std::abs(int(pcm[i])));
        playout->push(seq, ssrc, pcm, samples);
    }
};

} // namespace

// Sets up the chains, then handles one event per pass: a far burst, a 10 ms playout service or a
// microphone read, whichever is due first. It ends after the last microphone read.
RunOut runCall(const RunIn& in)
{
    RunOut out;
    AudioProcessor processor;
    UplinkChain uplink;
    PlayoutChain playout;
    FrameInbox inbox;
    uplink.setProcessor(&processor);
    // The playout chain gets the processor only for Feed::Played; for Feed::Resampled the samples
    // reach it through ResampledFeed, never both ways.
    playout.setProcessor(in.feed == Feed::Played ? &processor : nullptr);
    uplink.setFrameSink([&out](const int16_t* s, int n) {
        const bool counting = t_counting;
        // Counting pauses while the bench stores its own copy; below, the hand-off's allocations
        // get their own tally and leave the common count.
        t_counting = false;
        out.wire.insert(out.wire.end(), s, s + n);
        out.frameRead.push_back(out.read);
        const long before = t_allocs;
        t_counting = counting;
        const QByteArray frame(reinterpret_cast<const char*>(s), qsizetype(n) * 2); // the worker's hand-off
        out.handoff.allocs += t_allocs - before;
        t_allocs = before;
    });
    inbox.configure(kFrame, 256);
    processor.setAutoGain(in.autoGain);
    processor.setStrongNoiseSuppression(false);
    processor.start(kDeviceRate);
    uplink.rawLevel().reset();
    uplink.sendLevel().reset();
    QAudioFormat format;
    format.setSampleRate(kDeviceRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    uplink.configure({ format, kWireRate, kFrame, kDeviceRate });
    PlayoutChain::Config down;
    down.wireRate = kWireRate;
    down.frameSamples = kFrame;
    down.sinkRate = down.aecRate = kDeviceRate;
    playout.configure(down);
    ClockDrift drift; // as the worker wires it: mic reads and sink progress in, the ratio out
    drift.reset(kDeviceRate, kDeviceRate);
    playout.setClockRatio(drift.ratio());
    playout.setPlaying(true);
    uplink.setMetering(true);

    Arrivals arrivals;
    arrivals.playout = &playout;
    const auto reads = int(in.seconds * 100);
    out.wire.reserve(size_t(reads) * kRead / kRatio + kFrame);
    out.frameRead.reserve(size_t(reads));
    SimSink sink;
    ResampledFeed resampled;
    resampled.processor = in.feed == Feed::Resampled ? &processor : nullptr;
    resampled.step = 1.0 / (1.0 + in.drift);
    sink.out.reserve(size_t((in.seconds + 1) * kDeviceRate));
    sink.data.reserve(sink.out.capacity());
    std::vector<float> read(size_t(kRead) * 2);
    int64_t nextService = 3 * kMsNs; // the timer and the microphone are not in step
    size_t burst = 0, sent = 0;
    while (out.read < reads) {
        Meter* const m = out.read / 100.0 >= in.meterFrom ? &out.uplink : nullptr;
        // The due time comes from the read's index rather than from adding steps, so rounding does
        // not pile up; a positive drift makes reads come sooner.
        const auto readNs = int64_t((out.read + 1) * kRead * 1e9 / (kDeviceRate * (1.0 + in.drift)));
        const int64_t burstNs = burst < in.far->bursts.size() ? in.far->bursts[burst].first : INT64_MAX;
        const int64_t now = std::min({ readNs, burstNs, nextService });
        sink.advance(now);
        // On a tie the burst goes first, then the service, then the microphone; the others follow
        // in the next passes at the same now.
        if (now == burstNs) {
            const int frames = in.far->bursts[burst++].second;
            inbox.push(-1, 0, in.far->pcm.data() + sent * kFrame, frames * kFrame);
            sent += size_t(frames);
        } else if (now == nextService) {
            nextService += 10 * kMsNs;
            metered(m ? &out.drain : nullptr, [&] {
                inbox.drain([&arrivals](int seq, quint32 ssrc, const int16_t* pcm, int n) {
                    arrivals.take(seq, ssrc, pcm, n);
                });
            });
            auto verdict = PlayoutChain::Verdict::Ok;
            metered(m ? &out.service : nullptr, [&] {
                drift.speakerPlayed(now / 1000, qint64(sink.played));
                playout.setClockRatio(drift.ratio());
                verdict = playout.service(
                    now / kMsNs, sink.processedUs(), [&sink, &resampled](const char* d, qint64 bytes) {
                        const qint64 taken = sink.write(d, bytes);
                        if (resampled.processor)
                            resampled.feed(d, taken);
                        return taken;
                    });
            });
            if (verdict == PlayoutChain::Verdict::RestartSink) { // what was queued is lost
                ++out.restarts;
                sink.data.resize(sink.played);
                playout.sinkRestarted(sink.played > 0);
                drift.speakerRestarted();
            }
            // Services fall at 3, 13, 23 ms and so on, so exactly one lands in the first 10 ms of
            // each 5 s window.
            if (now / kMsNs % 5000 < 10) {
                uplink.rawLevel().closeWindow();
                uplink.sendLevel().closeWindow();
            }
        } else {
            // The mono microphone signal goes to both channels; past its end, or without one, the
            // reads are silent.
            for (size_t i = 0, j = size_t(out.read) * kRead; i < size_t(kRead); ++i, ++j)
                read[2 * i] = read[2 * i + 1] = in.mic && j < in.mic->size() ? (*in.mic)[j] / 32768.0f : 0.0f;
            metered(m, [&] {
                uplink.process(reinterpret_cast<const char*>(read.data()), qint64(read.size()) * 4);
                drift.micCaptured(now / 1000, kRead);
            });
            if (out.confidentAt < 0 && drift.confident())
                out.confidentAt = double(now) / 1e9;
            ++out.read;
        }
    }
    out.played = std::move(sink.out);
    out.stats = playout.stats();
    out.ratio = drift.ratio();
    out.gaps = processor.renderUnderruns();
    return out;
}
