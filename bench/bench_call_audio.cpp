// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The call's audio as one piece: UplinkChain, PlayoutChain and one AudioProcessor set up and driven
// as AudioPipelineWorker drives them, on simulated devices and clocks; and a real AudioPipeline on
// a private PulseAudio server. Prints: 1. echo (bench_aec's ERLE and ENR) beside speexdsp, and for
// the older far-end pairing; 2. continuity with the owner thread blocked; 3. CPU; 4. latency the
// uplink adds; 5. heap allocations in the steady state.
#include <QAudioFormat>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
#include <thread>
#include <vector>

#include "AudioPipeline.h"
#include "AudioProcessor.h"
#include "FrameInbox.h"
#include "LowPassFilter.h"
#include "PlayoutChain.h"
#include "StreamResampler.h"
#include "UplinkChain.h"

// Every malloc and operator new made while the calling thread counts: Qt allocates with malloc.
// clang-format off
namespace {
thread_local bool t_counting = false;
thread_local long t_allocs = 0;
inline void noteAlloc() { t_allocs += t_counting ? 1 : 0; }
} // namespace
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
void* malloc(size_t n) noexcept { return noteAlloc(), __libc_malloc(n); }
void* calloc(size_t n, size_t size) noexcept { return noteAlloc(), __libc_calloc(n, size); }
void* realloc(void* p, size_t n) noexcept { return noteAlloc(), __libc_realloc(p, n); }
void* memalign(size_t a, size_t n) noexcept { return noteAlloc(), __libc_memalign(a, n); }
void* aligned_alloc(size_t a, size_t n) noexcept { return noteAlloc(), __libc_memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n) noexcept
{ noteAlloc(); *out = __libc_memalign(a, n); return *out ? 0 : ENOMEM; }
}
static void* allocated(void* p) { if (!p) throw std::bad_alloc(); return p; }
void* operator new(std::size_t n) { return noteAlloc(), allocated(__libc_malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return noteAlloc(), allocated(__libc_malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a)
{ return noteAlloc(), allocated(__libc_memalign(size_t(a), n ? n : 1)); }
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{ return noteAlloc(), __libc_malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }

namespace {
using Samples = std::vector<int16_t>;
using Signal = std::vector<float>; // 16-bit full scale

constexpr int kDeviceRate = 48000, kWireRate = 8000, kFrame = 160, kRead = 480; // 10 ms reads
constexpr int kRatio = kDeviceRate / kWireRate, kTailMs = 100;
constexpr double kSeconds = 30.0, kConvergedFrom = 8.0, kTalkEnd = 20.0;
constexpr int64_t kMsNs = 1000000;

const char* verdict(bool met) { return met ? "met" : "MISSED"; }
double db(double ratio) { return 10.0 * std::log10(std::max(ratio, 1e-12)); }
double dbfs(double power) { return db(power / (32768.0 * 32768.0)); }
struct Rng // xorshift: -0.5 .. 0.5
{
    uint32_t s;
    double next() { s ^= s << 13; s ^= s >> 17; s ^= s << 5; return double(s) / 4294967296.0 - 0.5; }
};
// clang-format on

const char* kFarText
    = "Thank you for calling the customer care line, this is the billing desk. I can see two "
      "open orders on your account from last week, and one of them is waiting for payment. "
      "Before we go on, could you please confirm the name and the postcode on the account? "
      "The second order was shipped on Tuesday and should reach you by the end of this week.";
const char* kNearText = "Yes, hello, I wanted to ask about the refund for the blue jacket, "
                        "the one I sent back two weeks ago. Nobody has called me about it.";

// Speech from espeak-ng, resampled by sox in its repeatable mode (its dither is random otherwise);
// empty when the tools fail.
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

double activeRms(const Signal& s)
{
    double sum = 0;
    size_t n = 0;
    for (float v : s)
        if (std::fabs(v) > 100)
            sum += double(v) * v, ++n;
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// Repeats (half a second of pause between) or cuts `s` to `n` samples, at `rms` while active.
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

// Loudspeaker to microphone at 48 kHz: bench_aec's room (direct path, a diffuse tail of kTailMs
// decaying with a 20 ms time constant) with `delayMs` of acoustic delay.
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

// Samples `s` at fractional position p (Catmull-Rom); outside it is silence.
float at(const Samples& s, double p)
{
    const auto k = std::ptrdiff_t(p);
    const auto x
        = [&](std::ptrdiff_t j) { return j >= 0 && size_t(j) < s.size() ? float(s[size_t(j)]) : 0.0f; };
    const float f = float(p - double(k)), xm = x(k - 1), x0 = x(k), x1 = x(k + 1), x2 = x(k + 2);
    return x0 + 0.5f * f * (x1 - xm + f * (2 * xm - 5 * x0 + 4 * x1 - x2 + f * (3 * (x0 - x1) + x2 - xm)));
}

// What the speaker (the reference clock) sounded at the instants of a microphone `drift` fast.
Signal onMicClock(const Samples& played, double drift, size_t n)
{
    Signal out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = at(played, double(i) / (1.0 + drift));
    return out;
}

// 48 kHz audio brought to the wire as the uplink brings it: the same filter and resampler.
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

// ---- the call on simulated devices ------------------------------------------------------------

// The far end: 20 ms frames at the wire rate, each burst of 1-3 sent when its last is complete.
struct Far
{
    Samples pcm;
    std::vector<std::pair<int64_t, int>> bursts; // (ns, frames)
};

// A 48 kHz sound card on the reference clock: written samples wait in QAudioSink's 400 ms buffer
// and are played one per tick; processed time counts what was played.
struct SimSink
{
    Samples data, out; // everything written; what the speaker sounded, one sample per tick
    size_t played = 0;
    void advance(int64_t ns)
    {
        for (const auto ticks = size_t(ns * kDeviceRate / 1000000000); out.size() < ticks;)
            out.push_back(played < data.size() ? data[played++] : int16_t(0));
    }
    qint64 processedUs() const { return qint64(played) * 1000000 / kDeviceRate; }
    qint64 write(const char* p, qint64 bytes)
    {
        const qint64 n = std::min<qint64>(bytes / 2, qint64(kDeviceRate * 4 / 10 - (data.size() - played)));
        data.insert(data.end(), reinterpret_cast<const int16_t*>(p), reinterpret_cast<const int16_t*>(p) + n);
        return n * 2;
    }
};

struct Meter
{
    int64_t cpuNs = 0;
    long allocs = 0;
};

// Runs `f`, adding this thread's CPU time and allocations to `m` (none when null).
template<typename F> void metered(Meter* m, F&& f)
{
    timespec t0 {}, t1 {};
    const long allocs = t_allocs;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    t_counting = m != nullptr;
    f();
    t_counting = false;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    if (m) {
        m->cpuNs += (t1.tv_sec - t0.tv_sec) * 1000000000LL + (t1.tv_nsec - t0.tv_nsec);
        m->allocs += t_allocs - allocs;
    }
}

// How the canceller hears the far end. Resampled: as played, but first brought onto the
// microphone's clock, as if the drift were known exactly.
enum class Feed { Played, Paired, Resampled, None };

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
        for (out.clear(); pos + 2 < double(in.size()); pos += step)
            out.push_back(int16_t(std::clamp(at(in, pos), -32767.0f, 32767.0f)));
        processor->renderPlayed(out.data(), int(out.size()));
    }
};

struct RunIn
{
    const Far* far = nullptr;
    const Signal* mic = nullptr; // mono, on the microphone's clock; null: silence
    double drift = 0.0, seconds = kSeconds, meterFrom = 0.0;
    Feed feed = Feed::Played;
    bool autoGain = false;
};

struct RunOut
{
    Samples wire, played;
    std::vector<int> frameRead; // per wire frame, the read whose processing handed it on
    Meter uplink, handoff, drain, service;
    PlayoutChain::Stats stats;
    int gaps = 0, restarts = 0, read = 0;
};

// The worker's inbox drain per frame; the older pairing also queues the frame at once, brought
// to the canceller's rate, as the far-end reference.
struct Arrivals
{
    AudioProcessor* processor = nullptr;
    PlayoutChain* playout = nullptr;
    bool paired = false;
    StreamResampler upsampler;
    LowPassFilter imaging;
    Signal floats = Signal(kFrame), upsampled = Signal(size_t(kFrame * kRatio));
    QByteArray reference = QByteArray(kFrame * kRatio * 2, 0);
    int peak = 0;

    void take(int seq, quint32 ssrc, const int16_t* pcm, int samples)
    {
        for (int i = 0; i < samples; ++i)
            peak = std::max(peak, std::abs(int(pcm[i])));
        if (paired) {
            for (int i = 0; i < samples; ++i)
                floats[size_t(i)] = float(pcm[i]) / 32768.0f;
            upsampled.clear();
            upsampler.process(floats.data(), samples, upsampled);
            imaging.process(upsampled.data(), int(upsampled.size()));
            reference.resize(qsizetype(upsampled.size()) * 2);
            for (size_t i = 0; i < upsampled.size(); ++i)
                reinterpret_cast<int16_t*>(reference.data())[i]
                    = int16_t(std::clamp(upsampled[i], -1.0f, 1.0f) * 32767.0f);
            processor->pushRender(reference);
        }
        playout->push(seq, ssrc, pcm, samples);
    }
};

// One call: the worker's set-up (48 kHz microphone and speaker, so the canceller runs at the device
// rate), then its events in time order: far-end bursts into the inbox, the 10 ms service tick
// (drain, push, top the sink up), the 10 ms microphone read; every 5 s the level windows are
// closed as call control asks.
RunOut runCall(const RunIn& in)
{
    RunOut out;
    AudioProcessor processor;
    UplinkChain uplink;
    PlayoutChain playout;
    FrameInbox inbox;
    uplink.setProcessor(&processor);
    playout.setProcessor(in.feed == Feed::Played ? &processor : nullptr);
    uplink.setFrameSink([&out](const int16_t* s, int n) {
        const bool counting = t_counting;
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
    playout.setPlaying(true);
    uplink.setMetering(true);

    Arrivals arrivals;
    arrivals.processor = &processor;
    arrivals.playout = &playout;
    arrivals.paired = in.feed == Feed::Paired;
    arrivals.upsampler.reset(kWireRate, kDeviceRate);
    arrivals.imaging.design(kWireRate, kDeviceRate);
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
        const auto readNs = int64_t((out.read + 1) * kRead * 1e9 / (kDeviceRate * (1.0 + in.drift)));
        const int64_t burstNs = burst < in.far->bursts.size() ? in.far->bursts[burst].first : INT64_MAX;
        const int64_t now = std::min({ readNs, burstNs, nextService });
        sink.advance(now);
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
            }
            if (now / kMsNs % 5000 < 10) {
                uplink.rawLevel().closeWindow();
                uplink.sendLevel().closeWindow();
            }
        } else {
            for (size_t i = 0, j = size_t(out.read) * kRead; i < size_t(kRead); ++i, ++j)
                read[2 * i] = read[2 * i + 1] = in.mic && j < in.mic->size() ? (*in.mic)[j] / 32768.0f : 0.0f;
            metered(m,
                [&] { uplink.process(reinterpret_cast<const char*>(read.data()), qint64(read.size()) * 4); });
            ++out.read;
        }
    }
    out.played = std::move(sink.out);
    out.stats = playout.stats();
    out.gaps = processor.renderUnderruns();
    return out;
}

// ---- echo, measured as bench_aec measures it, at the wire rate --------------------------------

double power(const Signal& s, size_t from, size_t to)
{
    double p = 0;
    for (size_t i = from; i < to; ++i)
        p += double(s[i]) * s[i];
    return p / double(to - from) + 1e-3;
}

// Mean power over the 20 ms frames from..to (seconds) where `gate` is (or is not) above -60 dBFS.
double gatedPower(const Signal& s, const Signal& gate, double from, double to, bool active = true)
{
    double sum = 0;
    size_t n = 0;
    const size_t end = std::min({ s.size(), gate.size(), size_t(to * kWireRate) });
    for (size_t f = size_t(from * kWireRate); f + kFrame <= end; f += kFrame)
        if ((power(gate, f, f + kFrame) > 33.0 * 33.0) == active)
            sum += power(s, f, f + kFrame) * kFrame, n += kFrame;
    return n ? sum / double(n) : 0.0;
}

struct Outputs
{
    Signal withNear, echoOnly;
};

struct Figures
{
    double erle = 0, enr = 0, outEcho = 0, outPause = 0;
};

// One row: its room, what the microphone hears (48 kHz, its own clock), what the measures and
// speexdsp need at the wire rate, and the figures.
struct Row
{
    int pathMs = 0;
    double noiseDbfs = 0, drift = 0;
    bool full = true; // every chain, or only the pipeline as played with its gain off
    Signal mic, micNoNear, mic8, echo8, near8;
    Samples spk8, spkOnMicClock8, speexMic, speexMicNoNear;
    Figures playedOff, playedOn, pairedOff, pairedOn, resampled, speex, speexOneClock;
    int playedGaps = 0, pairedGaps = 0, resampledGaps = 0;
    bool speakerSame = true;

    void makeScene(const Samples& played, const Samples& nearSpeech)
    {
        const auto n = size_t(kSeconds * kDeviceRate), talkFrom = size_t(kTalkEnd * kDeviceRate);
        const Signal spk = onMicClock(played, drift, n), echo = echoOf(spk, pathMs);
        const Samples talk
            = fit(nearSpeech, n - talkFrom, kDeviceRate, activeRms(echo)); // as loud as the echo
        Signal noise(n), nearEnd(n, 0.0f);
        std::copy(talk.begin(), talk.end(), nearEnd.begin() + std::ptrdiff_t(talkFrom));
        Rng hiss { 0x9e3779b9u };
        double pink = 0, sum = 0;
        for (float& v : noise)
            pink += 0.1 * (hiss.next() - pink), v = float(pink), sum += pink * pink;
        const double gain = 32768.0 * std::pow(10.0, noiseDbfs / 20.0) / std::sqrt(sum / double(n));
        mic.resize(n);
        micNoNear.resize(n);
        for (size_t i = 0; i < n; ++i)
            micNoNear[i] = echo[i] + float(noise[i] * gain), mic[i] = micNoNear[i] + nearEnd[i];
        mic8 = toWire(mic);
        echo8 = toWire(echo);
        near8 = toWire(nearEnd);
        spk8 = toSamples(toWire(Signal(played.begin(), played.begin() + std::ptrdiff_t(n))));
        spkOnMicClock8 = toSamples(toWire(spk));
        speexMic = toSamples(mic8);
        speexMicNoNear = toSamples(toWire(micNoNear));
    }

    // Outputs moved back by their delay: the lag at which their near-end part best matches the
    // near-end speech (the processor holds the stream back about 15 ms).
    Outputs aligned(Outputs o) const
    {
        const size_t from = size_t(kTalkEnd * kWireRate),
                     end = std::min(o.withNear.size(), o.echoOnly.size()) - 400;
        double best = -1;
        std::ptrdiff_t lag = 0;
        for (std::ptrdiff_t l = 0; l < 400; ++l) {
            double c = 0;
            for (size_t i = from; i + size_t(l) < end; ++i)
                c += double(o.withNear[i + size_t(l)] - o.echoOnly[i + size_t(l)]) * near8[i];
            if (c > best)
                best = c, lag = l;
        }
        o.withNear.erase(o.withNear.begin(), o.withNear.begin() + lag);
        o.echoOnly.erase(o.echoOnly.begin(), o.echoOnly.begin() + lag);
        return o;
    }

    // ERLE over the converged echo frames of single talk; ENR over the double talk. With an
    // adaptive gain the echo-only run's leftover echo is first brought, per 100 ms, to the gain of
    // the run with near-end speech, each run's gain measured against its gain-off twin (bench_aec).
    Figures measure(const Outputs& o, const Outputs* gainOff) const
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
                const double ratio = power(o.withNear, b, b + block) / power(gainOff->withNear, b, b + block)
                    / (power(o.echoOnly, b, b + block) / power(gainOff->echoOnly, b, b + block));
                for (size_t fr = b; fr < b + block; fr += kFrame)
                    if (power(echo8, fr, fr + kFrame) > 33.0 * 33.0)
                        sum += power(o.echoOnly, fr, fr + kFrame) * kFrame * ratio, n += kFrame;
            }
            leftover = n ? sum / double(n) : 0.0;
        }
        f.enr = db(gatedPower(nearPart, near8, kTalkEnd, kSeconds) / leftover)
            - db(gatedPower(near8, near8, kTalkEnd, kSeconds) / gatedPower(echo8, echo8, kTalkEnd, kSeconds));
        return f;
    }

    Outputs pipeline(const Far& far, const Samples& played, Feed feed, bool autoGain, int* gaps)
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
        speakerSame
            = speakerSame && std::equal(withNear.played.begin(), withNear.played.end(), played.begin());
        *gaps = std::max(*gaps, echoOnly.gaps);
        return aligned({ Signal(withNear.wire.begin(), withNear.wire.end()),
            Signal(echoOnly.wire.begin(), echoOnly.wire.end()) });
    }

    // speexdsp's canceller and preprocessor (noise and residual echo suppression) at the wire rate,
    // its reference paired with the microphone sample for sample. The filter covers path + tail and
    // the 30 ms the drift moves the echo over the run.
    Signal speexRun(const Samples& far, const Samples& in) const
    {
        const int frame = kWireRate / 100;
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

    void run(const Far& far, const Samples& played, const Samples& nearSpeech)
    {
        makeScene(played, nearSpeech);
        const Outputs off = pipeline(far, played, Feed::Played, false, &playedGaps);
        playedOff = measure(off, nullptr);
        if (!full)
            return;
        playedOn = measure(pipeline(far, played, Feed::Played, true, &playedGaps), &off);
        const Outputs pOff = pipeline(far, played, Feed::Paired, false, &pairedGaps);
        pairedOff = measure(pOff, nullptr);
        pairedOn = measure(pipeline(far, played, Feed::Paired, true, &pairedGaps), &pOff);
        resampled = measure(pipeline(far, played, Feed::Resampled, false, &resampledGaps), nullptr);
        speex = measure(aligned({ speexRun(spk8, speexMic), speexRun(spk8, speexMicNoNear) }), nullptr);
        speexOneClock = measure(
            aligned({ speexRun(spkOnMicClock8, speexMic), speexRun(spkOnMicClock8, speexMicNoNear) }),
            nullptr);
    }
};

std::vector<Row> echoFigures(const Far& far, const Samples& nearSpeech)
{
    RunIn speakerOnly; // the speaker side does not depend on the microphone: played once here
    speakerOnly.far = &far;
    speakerOnly.seconds = kSeconds + 0.2; // past the slow microphone's 30 s
    const RunOut first = runCall(speakerOnly);
    std::vector<Row> rows;
    const auto add = [&](int path, double noise, double drift, bool full) {
        rows.emplace_back();
        rows.back().pathMs = path, rows.back().noiseDbfs = noise, rows.back().drift = drift,
        rows.back().full = full;
    };
    for (int path : { 40, 200 })
        for (double noise : { -65.0, -50.0 })
            for (double drift : { 0.001, -0.001 })
                add(path, noise, drift, true);
    for (double drift : { 0.0, 0.0001, -0.0001 })
        add(40, -65.0, drift, false);
    std::vector<std::thread> threads;
    for (Row& row : rows)
        threads.emplace_back([&] { row.run(far, first.played, nearSpeech); });
    for (std::thread& t : threads)
        t.join();

    const PlayoutChain::Stats& s = first.stats;
    std::printf(
        "   speaker side: %d frames played, %d concealed, %d late, %d dropped, %d underruns, %d sink\n"
        "   restarts; the same output in every run: %s\n\n",
        s.played, s.concealed, s.late, s.dropped, s.underruns, first.restarts,
        std::all_of(rows.begin(), rows.end(), [](const Row& r) { return r.speakerSame; }) ? "yes" : "NO");
    std::printf(
        "                            | as played, AGC off        | AGC on      | speexdsp + preproc.  |"
        "      | goal: >= 35 dB, lead\n"
        "   path   noise     mic     |  ERLE   ENR  echo / pause |  ERLE  ENR* |  ERLE   ENR (1 clock)|"
        " gaps | AGC off       AGC on\n");
    bool all = true;
    for (const Row& r : rows) {
        if (!r.full)
            continue;
        const Figures &off = r.playedOff, &on = r.playedOn, &peer = r.speex;
        const bool offAt = off.erle >= 35 && off.enr >= 35, onAt = on.enr >= 35;
        const bool offLead = off.erle - peer.erle >= 10 && off.enr - peer.enr >= 10,
                   onLead = on.enr - peer.enr >= 10;
        all = all && offAt && offLead && onAt && onLead;
        std::printf(
            "   %3d ms %3.0f dBFS %+5.2f %% | %5.1f %5.1f %6.1f/%6.1f | %5.1f %5.1f | %5.1f %5.1f (%5.1f) |"
            " %4d | %-6s %-6s %-6s %s\n",
            r.pathMs, r.noiseDbfs, r.drift * 100, off.erle, off.enr, off.outEcho, off.outPause, on.erle,
            on.enr, peer.erle, peer.enr, r.speexOneClock.enr, r.playedGaps, verdict(offAt), verdict(offLead),
            verdict(onAt), verdict(onLead));
    }
    std::printf("   every row: %s\n   ERLE / ENR by clock offset, 40 ms, -65 dBFS, as played, AGC off:\n   ",
        verdict(all));
    for (double drift : { 0.0, 0.0001, -0.0001, 0.001, -0.001 })
        for (const Row& r : rows)
            if (r.pathMs == 40 && r.noiseDbfs == -65.0 && r.drift == drift)
                std::printf(" %+.2f %%: %.1f / %.1f dB%s", drift * 100, r.playedOff.erle, r.playedOff.enr,
                    drift == -0.001 ? "" : ";");
    std::printf(
        "\n\n   other far-end feeds, the same rows. Paired: the older pairing (pushRender as frames arrive,\n"
        "   each captured frame run against the oldest 20 ms queued). Resampled, AGC off: as played, but\n"
        "   brought onto the microphone's clock first, as if the drift were known exactly.\n"
        "                            | paired, AGC off           | AGC on      |      | ENR as played |"
        " resampled\n"
        "   path   noise     mic     |  ERLE   ENR  echo / pause |  ERLE  ENR* | gaps | minus paired  |"
        "  ERLE   ENR\n");
    for (const Row& r : rows)
        if (r.full)
            std::printf("   %3d ms %3.0f dBFS %+5.2f %% | %5.1f %5.1f %6.1f/%6.1f | %5.1f %5.1f | %4d | "
                        "%+5.1f / %+5.1f | %5.1f %5.1f\n",
                r.pathMs, r.noiseDbfs, r.drift * 100, r.pairedOff.erle, r.pairedOff.enr, r.pairedOff.outEcho,
                r.pairedOff.outPause, r.pairedOn.erle, r.pairedOn.enr, r.pairedGaps,
                r.playedOff.enr - r.pairedOff.enr, r.playedOn.enr - r.pairedOn.enr, r.resampled.erle,
                r.resampled.enr);
    std::printf("\n");
    return rows;
}

// ---- continuity on real devices ---------------------------------------------------------------

// A PulseAudio server of our own, started as the tests start one (null sink "spk", source "mic"
// hearing it) in a private runtime directory; stopped when this goes, or when a signal ends the
// process (the server is a daemon: nothing else would stop it).
class PrivatePulse
{
public:
    PrivatePulse()
    {
        const QByteArray runtime = QFile::encodeName(m_dir.path());
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("PULSE_SERVER", "unix:" + runtime + "/pulse/native");
        run("pulseaudio",
            { "-D", "--exit-idle-time=-1", "-n", "--use-pid-file=yes",
                "--load=module-null-sink sink_name=spk", "--load=module-native-protocol-unix",
                "--load=module-virtual-source source_name=mic master=spk.monitor" });
        for (int i = 0; i < 50 && !(m_up = run("pactl", { "info" })); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QFile pid(m_dir.path() + QStringLiteral("/pulse/pid"));
        s_pid = m_pid = pid.open(QIODevice::ReadOnly) ? pid_t(pid.readAll().trimmed().toLong()) : 0;
        for (int sig : { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGABRT, SIGSEGV })
            std::signal(sig, [](int sig) {
                if (s_pid > 0)
                    ::kill(s_pid, SIGTERM);
                std::signal(sig, SIG_DFL);
                std::raise(sig);
            });
        m_up = m_up && m_pid > 0 && run("pactl", { "set-default-sink", "spk" })
            && run("pactl", { "set-default-source", "mic" });
    }
    ~PrivatePulse()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 30 && ::kill(m_pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (::kill(m_pid, 0) == 0)
            ::kill(m_pid, SIGKILL);
        s_pid = 0;
    }
    bool up() const { return m_up; }

private:
    static bool run(const char* tool, const QStringList& args)
    {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(QString::fromLatin1(tool), args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static inline volatile pid_t s_pid = 0;
    QTemporaryDir m_dir;
    pid_t m_pid = 0;
    bool m_up = false;
};

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void continuity(const Samples& far)
{
    constexpr int kBlocks = 20, kBlockMs = 150;
    std::printf("2. Continuity with the owner thread blocked: a real AudioPipeline (default devices,\n"
                "   8 kHz wire) on a private PulseAudio server (null sink \"spk\", source \"mic\" hearing\n"
                "   it); 20 ms far-end frames pushed from another thread; the owner (main) thread asleep\n"
                "   %d ms every second for %d s after 2 s of warm-up. Goal: no speaker underrun (and the\n"
                "   far end played), no microphone frame missing (uplinkFrame signals = elapsed / 20 ms\n"
                "   within 2).\n",
        kBlockMs, kBlocks);
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty()
        || QStandardPaths::findExecutable("pactl").isEmpty()) {
        std::printf("   skipped: no pulseaudio\n\n");
        return;
    }
    PrivatePulse pulse;
    if (!pulse.up()) {
        std::printf("   skipped: the private PulseAudio server did not start\n\n");
        return;
    }
    AudioPipeline pipeline;
    AudioPipeline::Opened opened;
    AudioPipeline::Snapshot last;
    bool haveOpened = false, counting = false;
    QElapsedTimer clock;
    clock.start();
    qint64 frames = 0, firstMs = -1, lastMs = -1;
    QObject::connect(&pipeline, &AudioPipeline::opened,
        [&](const AudioPipeline::Opened& o) { opened = o, haveOpened = true; });
    QObject::connect(
        &pipeline, &AudioPipeline::snapshotReady, [&](const AudioPipeline::Snapshot& s) { last = s; });
    QObject::connect(&pipeline, &AudioPipeline::uplinkFrame, [&](const QByteArray&) {
        if (counting && frames++ == 0)
            firstMs = clock.elapsed();
        lastMs = counting ? clock.elapsed() : lastMs;
    });
    pipeline.open(AudioPipeline::Setup());
    pipeline.setPlaying(true);
    pipeline.setMetering(true);
    for (int i = 0; i < 50 && !haveOpened; ++i)
        pump(100);
    if (!opened.micOpen || !opened.sinkOpen) {
        std::printf("   skipped: the devices did not open\n\n");
        return;
    }
    std::atomic<bool> feeding { true };
    std::atomic<int> pushed { 0 };
    std::thread feeder([&] {
        auto next = std::chrono::steady_clock::now();
        for (size_t at = 0; feeding; at = at + 2 * kFrame <= far.size() ? at + kFrame : 0) {
            pipeline.pushReceived(pushed++ & 0xffff, 1, far.data() + at, kFrame);
            std::this_thread::sleep_until(next += std::chrono::milliseconds(20));
        }
    });
    pump(2000);
    counting = true;
    qint64 blockedMs = 0;
    for (int i = 0; i < kBlocks; ++i) {
        pump(1000 - kBlockMs);
        const qint64 t0 = clock.elapsed();
        std::this_thread::sleep_for(std::chrono::milliseconds(kBlockMs));
        blockedMs += clock.elapsed() - t0;
    }
    pump(400);
    counting = feeding = false;
    feeder.join();
    pipeline.close();
    pump(100);

    const PlayoutChain::Stats& p = last.playout;
    const qint64 expected = (lastMs - firstMs + 10) / 20 + 1;
    std::printf(
        "   opened: microphone %d Hz, speaker %d Hz, canceller %d Hz; owner asleep %lld ms in all\n"
        "   speaker, the whole call: %d frames pushed, %d played, %d concealed, %d late, %d dropped,\n"
        "   %d sink restarts, %lld bytes counted as written at the end, %d frames waiting;\n"
        "   underruns %d: %s\n"
        "   microphone: %lld uplinkFrame signals over %.2f s, expected %lld: %s\n\n",
        opened.micRate, opened.sinkRate, opened.aecRate, static_cast<long long>(blockedMs), pushed.load(),
        p.played, p.concealed, p.late, p.dropped, p.restarts, static_cast<long long>(p.writtenBytes),
        p.depthFrames, p.underruns, verdict(p.underruns == 0 && p.played >= pushed * 9 / 10),
        static_cast<long long>(frames), double(lastMs - firstMs) / 1000.0, static_cast<long long>(expected),
        verdict(frames > 0 && std::llabs(frames - expected) <= 2));
}

// ---- cost, latency, allocations ---------------------------------------------------------------

RunIn callOf(const Far& far, const Row& row)
{
    RunIn in;
    in.far = &far;
    in.mic = &row.mic;
    in.drift = row.drift;
    in.autoGain = true;
    return in;
}

void cpuShare(const Far& far, const Row& row)
{
    std::printf(
        "3. CPU as a share of one core: thread CPU time over %.0f s of audio run as fast as it\n"
        "   goes, best of 3; the first row's call with the automatic gain on. Uplink: 48 kHz stereo\n"
        "   float reads of 10 ms, canceller at 48 kHz, 8 kHz frames handed on as QByteArray.\n"
        "   Downlink: inbox drain, jitter buffer, playout to a 48 kHz sink, the canceller's analysis\n"
        "   of what is written (renderPlayed). Goals: uplink <= 2 %%, downlink <= 0.5 %%.\n",
        kSeconds);
    const auto best = [&](Feed feed, bool uplink) {
        int64_t ns = INT64_MAX;
        for (int run = 0; run < 3; ++run) {
            RunIn in = callOf(far, row);
            in.feed = feed;
            const RunOut out = runCall(in);
            ns = std::min(ns, uplink ? out.uplink.cpuNs : out.drain.cpuNs + out.service.cpuNs);
        }
        return double(ns) / (kSeconds * 1e9) * 100.0;
    };
    const double up = best(Feed::Played, true), down = best(Feed::Played, false);
    std::printf(
        "   uplink   %5.2f %%: %s\n   downlink %5.2f %%: %s (%.2f %% of it without a canceller to feed)\n\n",
        up, verdict(up <= 2.0), down, verdict(down <= 0.5), best(Feed::None, false));
}

// Tone bursts through the call's uplink; each onset is found in the wire frames and the hand-off
// of its frame compared with the arrival of the read that held it.
void uplinkLatency()
{
    constexpr int kBursts = 96, kSpacing = kDeviceRate / 4, kFirst = 4;
    std::printf(
        "4. Latency the uplink adds beyond the device buffer and the 20 ms frame: %d tone bursts\n"
        "   (5 ms, 1 kHz, -10 dBFS over -70 dBFS hiss) at phases across two reads, through the call\n"
        "   of 1 with silence played (10 ms reads, 48 kHz, 8 kHz wire, canceller on). Added latency\n"
        "   = hand-off of the wire frame holding the onset - arrival of the read holding it - 20 ms.\n"
        "   Goal: <= 20 ms.\n",
        kBursts);
    const size_t total = size_t(kFirst + kBursts + 2) * kSpacing;
    Signal mic(total);
    Rng rng { 0x1234567u };
    for (float& v : mic)
        v = float(rng.next() * 33.0);
    std::vector<size_t> onsets;
    for (int k = 0; k < kBursts; ++k) {
        onsets.push_back(size_t(kFirst + k) * kSpacing + size_t(k * 2 * kRead / kBursts));
        for (int i = 0; i < kDeviceRate / 200; ++i)
            mic[onsets.back() + size_t(i)] += float(10362.0 * std::sin(2 * M_PI * 1000.0 * i / kDeviceRate));
    }
    Far silence;
    silence.pcm.assign(total / kRatio + 10 * kFrame, 0);
    for (int k = 0; k < int(silence.pcm.size()) / kFrame; ++k)
        silence.bursts.emplace_back(int64_t(k + 1) * 20 * kMsNs, 1);
    RunIn in;
    in.far = &silence;
    in.mic = &mic;
    in.seconds = double(total) / kDeviceRate;
    in.autoGain = true;
    const RunOut out = runCall(in);
    double worst = -1e9, best = 1e9, sum = 0, delay = 0;
    int found = 0;
    for (size_t onset : onsets) {
        const size_t at = onset / kRatio; // where the onset lies in the wire stream
        int peak = 0;
        for (size_t j = at; j < std::min(at + 2 * kFrame, out.wire.size()); ++j)
            peak = std::max(peak, std::abs(int(out.wire[j])));
        size_t j = at;
        while (j < at + 2 * kFrame && j < out.wire.size() && std::abs(int(out.wire[j])) < peak / 4)
            ++j;
        if (peak < 1000 || j / kFrame >= out.frameRead.size())
            continue;
        const double latency = (out.frameRead[j / kFrame] - int(onset / kRead)) * 10.0 - 20.0;
        worst = std::max(worst, latency), best = std::min(best, latency), sum += latency;
        delay += double(j - at) / (kWireRate / 1000.0);
        ++found;
    }
    std::printf(
        "   %d bursts found; added latency worst %.1f ms, mean %.1f ms, best %.1f ms: %s\n"
        "   (the onsets sit %.1f ms later in the wire stream than at the microphone: the processor's own\n"
        "   delay; the rest is waiting for whole processor and wire frames)\n\n",
        found, worst, found ? sum / found : 0.0, best, verdict(found > 0 && worst <= 20.0),
        found ? delay / found : 0.0);
}

void allocations(const Far& far, const Row& row)
{
    constexpr double kFrom = 5.0;
    std::printf(
        "5. Heap allocations (malloc and operator new) per second of audio on the thread running\n"
        "   the chains, %.0f s to %.0f s of the call of 3. Goal: none but the uplink frame hand-off.\n",
        kFrom, kSeconds);
    RunIn in = callOf(far, row);
    in.meterFrom = kFrom;
    const RunOut out = runCall(in);
    const auto line = [&](const char* what, long allocs, bool goal) {
        std::printf("   %-66s %6.1f /s%s%s\n", what, double(allocs) / (kSeconds - kFrom), goal ? ": " : "",
            goal ? verdict(allocs == 0) : "");
    };
    line("UplinkChain::process, the processor's capture side included", out.uplink.allocs, true);
    line("FrameInbox::drain into PlayoutChain::push, as the worker drains", out.drain.allocs, true);
    line("PlayoutChain::service, sink writes and renderPlayed included", out.service.allocs, true);
    line("uplink frame hand-off QByteArray (one per 20 ms frame)", out.handoff.allocs, false);
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_LOGGING_RULES", "*.info=false;*.warning=false"); // the pipeline's own log lines
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    const Samples farSpeech = speak(dir.path(), "en-us", kFarText, kWireRate);
    const Samples nearSpeech = speak(dir.path(), "en-gb+f3", kNearText, kDeviceRate);
    if (farSpeech.empty() || nearSpeech.empty()) {
        std::printf("bench_call_audio: needs espeak-ng and sox for the test speech; skipped\n");
        return 0;
    }
    Far far;
    far.pcm
        = fit(farSpeech, size_t(kSeconds + 2) * 50 * kFrame, kWireRate, 3277.0); // -20 dBFS while speaking
    Rng rng { 0x5eed1u };
    for (int k = 0, frames = int(far.pcm.size()) / kFrame; k < frames;) {
        const int n = std::min(1 + int((rng.next() + 0.5) * 3), frames - k);
        far.bursts.emplace_back(int64_t(k += n) * 20 * kMsNs, n);
    }

    std::printf(
        "1. Echo through the call pipeline: UplinkChain + PlayoutChain + one AudioProcessor set up\n"
        "   and driven as the audio thread drives them, on simulated devices. Far-end speech\n"
        "   (espeak-ng, -20 dBFS) arrives in bursts of 1-3 frames (seeded); a 10 ms service tick drains\n"
        "   it and tops the 48 kHz sink up; the speaker plays on its clock; the microphone (48 kHz\n"
        "   stereo float, 10 ms reads) runs 0.1 %% fast or slow against it and hears the speaker\n"
        "   through a room (40 or 200 ms delay, direct path, 100 ms decaying tail) and room noise.\n"
        "   %.0f s far-end single talk, then %.0f s of double talk with a second voice as loud as the\n"
        "   echo. Measured at the 8 kHz wire, references through the chain's own filter and\n"
        "   resampler, outputs moved back by their delay.\n"
        "   ERLE: microphone over output power in the echo frames from %.0f s on.\n"
        "   ENR (bench_aec's method): (near-end / echo) at the output minus at the microphone over\n"
        "   the double talk, the near-end part being the difference of runs with and without the\n"
        "   second voice; * gain-matched per 100 ms against the AGC-off runs.\n"
        "   echo / pause: output dBFS in echo frames and in far-end pauses; where they are equal the\n"
        "   residual echo is under the output's noise floor and the figures are that floor's.\n"
        "   gaps: captured frames the canceller ran with no far-end audio since the last one.\n"
        "   speexdsp: canceller (filter = path + tail + 40 ms) and preprocessor (noise suppression\n"
        "   on) at the wire rate, given the speaker's output sample for sample against the\n"
        "   microphone, so on the same two clocks; (1 clock): its ENR given that output already on\n"
        "   the microphone's clock.\n"
        "   Goal, every row: >= 35 dB and >= 10 dB ahead of speexdsp; AGC off on ERLE and ENR,\n"
        "   AGC on on ENR*.\n",
        kTalkEnd, kSeconds - kTalkEnd, kConvergedFrom);
    const std::vector<Row> rows = echoFigures(far, nearSpeech);
    continuity(far.pcm);
    cpuShare(far, rows.front());
    uplinkLatency();
    allocations(far, rows.front());
    return 0;
}
