// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Echo cancellation quality of AudioProcessor next to libspeexdsp's echo canceller, on the same
// far-end speech through the same simulated room, with near-end noise and a double-talk stretch.
// The processor hears the far end as calls feed it, as written to the speaker (renderPlayed); the
// speaker here plays what it is given at once, on the microphone's clock. The whole call path,
// with its sink buffer, bursty arrivals and two clocks, is bench_call_audio's.
//
// The speech is made at run time with espeak-ng and resampled with sox. Figures:
//  - echo return loss enhancement (ERLE): microphone power over output power, in the frames where
//    echo is present, once converged (and again after the double talk);
//  - echo-to-near-end improvement (ENR): near-end speech power over echo power at the output,
//    minus the same at the microphone, over the double talk. Every canceller runs twice on the
//    same input but for the near-end speech (deterministic runs): the leftover echo is the output
//    of the run without near-end speech, the near-end part the output difference of the two
//    runs. A gain that lifts echo and speech alike cancels out of this ratio, as long as both
//    runs carry the same gain; an adaptive gain does not (see matchedEchoPower);
//  - near-end speech lost in double talk: the near-end speech power over the output power that the
//    near-end speech adds (output with it minus output of the same run without it).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
#include <vector>

#include "AudioProcessor.h"
#include "LoadAverage.h"

namespace {
using Samples = std::vector<int16_t>;

const char* kFarText
    = "Thank you for calling the customer care line, this is the billing desk. "
      "I can see two open orders on your account from last week, and one of them is waiting for payment. "
      "Before we go on, could you please confirm the name and the postcode on the account? "
      "The second order was shipped on Tuesday and should reach you by the end of this week. "
      "If the parcel does not arrive by Monday, call us again and we will send a replacement at no cost. "
      "Is there anything else I can help you with today?";
const char* kNearText = "Yes, hello, I wanted to ask about the refund for the blue jacket, "
                        "the one I sent back two weeks ago. Nobody has called me about it.";

// Timeline, seconds: far-end single talk, double talk, far-end single talk again.
constexpr double kTalkEnd = 20.0, kDoubleTalkEnd = 30.0, kTotal = 36.0;
constexpr double kConvergedFrom = 8.0, kAfterDoubleTalkFrom = 31.0;

// Speech from espeak-ng, as mono 16-bit samples at `rate`; empty when the tools are missing.
Samples speak(const QString& dir, const char* voice, const char* text, int rate)
{
    const QString wav = dir + QStringLiteral("/speech-%1.wav").arg(QString::fromLatin1(voice));
    const QString raw = dir + QStringLiteral("/speech-%1-%2.raw").arg(QString::fromLatin1(voice)).arg(rate);
    if (!QFile::exists(wav)
        && QProcess::execute(QStringLiteral("espeak-ng"),
               { QStringLiteral("-v"), QString::fromLatin1(voice), QStringLiteral("-s"),
                   QStringLiteral("155"), QStringLiteral("-w"), wav, QString::fromUtf8(text) })
            != 0)
        return {};
    if (QProcess::execute(QStringLiteral("sox"),
            { wav, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"), QString::number(rate),
                QStringLiteral("-e"), QStringLiteral("signed"), QStringLiteral("-b"), QStringLiteral("16"),
                QStringLiteral("-c"), QStringLiteral("1"), raw })
        != 0)
        return {};
    QFile f(raw);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    Samples s(size_t(b.size()) / 2);
    std::memcpy(s.data(), b.constData(), s.size() * 2);
    return s;
}

// Repeats (with a short pause) or cuts `s` to exactly `n` samples.
Samples fit(const Samples& s, size_t n, int rate)
{
    Samples out;
    out.reserve(n);
    while (out.size() < n) {
        out.insert(out.end(), s.begin(), s.begin() + std::ptrdiff_t(std::min(s.size(), n - out.size())));
        out.insert(out.end(), std::min(size_t(rate / 2), n - out.size()), 0);
    }
    return out;
}

double activeRms(const Samples& s)
{
    double sum = 0;
    size_t n = 0;
    for (int16_t v : s) {
        if (std::abs(v) > 100) {
            sum += double(v) * v;
            ++n;
        }
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

void scaleTo(Samples& s, double rms)
{
    const double g = rms / std::max(1.0, activeRms(s));
    for (int16_t& v : s)
        v = int16_t(std::lround(std::clamp(v * g, -32767.0, 32767.0)));
}

uint32_t g_seed = 0x2545f491;
double noise()
{
    g_seed ^= g_seed << 13;
    g_seed ^= g_seed >> 17;
    g_seed ^= g_seed << 5;
    return double(g_seed) / 4294967296.0 - 0.5;
}

// Loudspeaker to microphone: 50 ms of acoustic delay, a direct path and an exponentially decaying
// diffuse tail of 100 ms (about 20 ms time constant).
std::vector<double> roomResponse(int rate)
{
    const size_t delay = size_t(rate / 20);
    std::vector<double> h(delay + size_t(rate / 10), 0.0);
    h[delay] = 0.30;
    h[delay + size_t(rate * 0.0013)] = -0.12;
    for (size_t i = delay + size_t(rate * 0.002); i < h.size(); ++i)
        h[i] += 0.06 * noise() * std::exp(-double(i - delay) / (0.020 * rate)) * std::sqrt(16000.0 / rate);
    return h;
}

Samples convolve(const Samples& x, const std::vector<double>& h)
{
    Samples y(x.size());
    size_t first = 0;
    while (first < h.size() && h[first] == 0.0)
        ++first;
    for (size_t i = 0; i < x.size(); ++i) {
        double acc = 0;
        for (size_t k = first; k < h.size() && k <= i; ++k)
            acc += h[k] * x[i - k];
        y[i] = int16_t(std::lround(std::clamp(acc, -32767.0, 32767.0)));
    }
    return y;
}

struct Scene
{
    int rate = 0;
    Samples far, echo, nearSpeech;
    Samples mic; // echo + noise + near-end speech in the double-talk stretch
    Samples micNoNear; // the same without near-end speech
    double noiseDb = 0;
};

using Canceller = std::function<Samples(int rate, const Samples& far, const Samples& mic)>;

// As the audio thread runs it: every 10 ms what is written to the speaker, analysed at once, then
// the 10 ms read from the microphone.
Canceller audioProcessor(bool autoGain)
{
    return [autoGain](int rate, const Samples& far, const Samples& mic) {
        AudioProcessor p;
        p.setAutoGain(autoGain);
        if (!p.start(rate)) {
            std::fprintf(stderr,
                "bench_aec: AudioProcessor did not start at %d Hz (ORVIX_AEC=\"%s\"); nothing to measure\n",
                rate, qgetenv("ORVIX_AEC").constData());
            std::exit(1);
        }
        const size_t block = size_t(rate / 100);
        Samples out;
        out.reserve(mic.size());
        for (size_t at = 0; at + block <= mic.size(); at += block) {
            p.renderPlayed(far.data() + at, int(block));
            QByteArray pcm(reinterpret_cast<const char*>(mic.data() + at), qsizetype(block * 2));
            p.processCapture(pcm);
            const auto* s = reinterpret_cast<const int16_t*>(pcm.constData());
            out.insert(out.end(), s, s + pcm.size() / 2);
        }
        return out;
    };
}

// libspeexdsp's MDF canceller, 10 ms frames and a 250 ms tail, optionally followed by its
// preprocessor (residual echo and noise suppression) as speex applications normally run it.
Canceller speex(bool preprocess)
{
    return [preprocess](int rate, const Samples& far, const Samples& mic) {
        const int frame = rate / 100;
        SpeexEchoState* echo = speex_echo_state_init(frame, rate / 4);
        int r = rate;
        speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &r);
        SpeexPreprocessState* pp = nullptr;
        if (preprocess) {
            pp = speex_preprocess_state_init(frame, rate);
            speex_preprocess_ctl(pp, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
            int on = 1;
            speex_preprocess_ctl(pp, SPEEX_PREPROCESS_SET_DENOISE, &on);
        }
        Samples out(mic.size(), 0);
        for (size_t at = 0; at + size_t(frame) <= mic.size(); at += size_t(frame)) {
            speex_echo_cancellation(echo, mic.data() + at, far.data() + at, out.data() + at);
            if (pp)
                speex_preprocess_run(pp, out.data() + at);
        }
        if (pp)
            speex_preprocess_state_destroy(pp);
        speex_echo_state_destroy(echo);
        return out;
    };
}

// Mean power per sample over the 20 ms frames from..to (seconds) where `gate` is (or, with
// `active` false, is not) above about -60 dBFS.
template<typename Signal>
double gatedPower(const Signal& s, const Samples& gate, int rate, double from, double to, bool active = true)
{
    const size_t frame = size_t(rate / 50);
    double sum = 0;
    size_t n = 0;
    for (size_t f = size_t(from * rate); f + frame <= std::min(s.size(), size_t(to * rate)); f += frame) {
        double g = 0, p = 0;
        for (size_t i = f; i < f + frame; ++i) {
            g += double(gate[i]) * gate[i];
            p += double(s[i]) * s[i];
        }
        if ((g / double(frame) > 33.0 * 33.0) == active) {
            sum += p;
            n += frame;
        }
    }
    return n ? sum / double(n) : 0.0;
}

double db(double ratio)
{
    return 10.0 * std::log10(std::max(ratio, 1e-12));
}
double dbfs(double power)
{
    return db(power / (32768.0 * 32768.0));
}

struct Figures
{
    double erle = 0, erleAfter = 0, enr = 0, enrUnmatched = 0, nearLost = 0, outEcho = 0, outPause = 0;
};

struct Outputs
{
    Samples withNear, echoOnly; // the canceller's output of sc.mic and of sc.micNoNear
};

Outputs run(const Scene& sc, const Canceller& c)
{
    return { c(sc.rate, sc.far, sc.mic), c(sc.rate, sc.far, sc.micNoNear) };
}

double power(const Samples& s, size_t from, size_t to)
{
    double p = 0;
    for (size_t i = from; i < to; ++i)
        p += double(s[i]) * s[i];
    return p / double(to - from) + 1e-3; // a quiet block must not divide by zero
}

// The leftover echo power of the echo-only run over the double talk, as it would come out at the
// gain of the run with near-end speech. An adaptive gain settles lower when near-end speech is
// there (in this scene 13-25 dB against 30 dB in the echo-only run), so the echo-only run's
// leftover echo must be scaled to the other run's gain before the two are compared. Each run's
// gain is measured per 100 ms block against the same chain with its gain off: the gain is the
// last stage of the capture chain and nothing before it sees its output.
double matchedEchoPower(const Scene& sc, const Outputs& out, const Outputs& gainOff, double from, double to)
{
    const size_t frame = size_t(sc.rate / 50), block = size_t(sc.rate / 10);
    double sum = 0;
    size_t n = 0;
    for (size_t b = size_t(from * sc.rate); b + block <= size_t(to * sc.rate); b += block) {
        const double gainWithNear = power(out.withNear, b, b + block) / power(gainOff.withNear, b, b + block);
        const double gainEchoOnly = power(out.echoOnly, b, b + block) / power(gainOff.echoOnly, b, b + block);
        for (size_t f = b; f < b + block; f += frame) {
            if (power(sc.echo, f, f + frame) <= 33.0 * 33.0)
                continue;
            sum += power(out.echoOnly, f, f + frame) * double(frame) * gainWithNear / gainEchoOnly;
            n += frame;
        }
    }
    return n ? sum / double(n) : 0.0;
}

// With `gainOff` (the same chain without its adaptive gain) the echo-only run's leftover echo is
// brought to the gain of the run with near-end speech; without it the runs are compared as they
// are, which is exact for a canceller with no adaptive gain.
Figures measure(const Scene& sc, const Outputs& o, const Outputs* gainOff)
{
    const Samples& out = o.withNear;
    const Samples& outNoNear = o.echoOnly;
    Figures f;
    const double echoOut = gatedPower(out, sc.echo, sc.rate, kConvergedFrom, kTalkEnd);
    f.erle = db(gatedPower(sc.mic, sc.echo, sc.rate, kConvergedFrom, kTalkEnd) / echoOut);
    f.erleAfter = db(gatedPower(sc.mic, sc.echo, sc.rate, kAfterDoubleTalkFrom, kTotal)
        / gatedPower(out, sc.echo, sc.rate, kAfterDoubleTalkFrom, kTotal));
    const double nearIn = gatedPower(sc.nearSpeech, sc.nearSpeech, sc.rate, kTalkEnd, kDoubleTalkEnd);
    const double added = gatedPower(out, sc.nearSpeech, sc.rate, kTalkEnd, kDoubleTalkEnd)
        - gatedPower(outNoNear, sc.nearSpeech, sc.rate, kTalkEnd, kDoubleTalkEnd);
    f.nearLost = db(nearIn / std::max(added, 1e-12 * nearIn));
    f.outEcho = dbfs(echoOut);
    f.outPause = dbfs(gatedPower(out, sc.echo, sc.rate, kConvergedFrom, kTalkEnd, false));

    std::vector<double> nearPart(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        nearPart[i] = double(out[i]) - outNoNear[i];
    const double nearOut = gatedPower(nearPart, sc.nearSpeech, sc.rate, kTalkEnd, kDoubleTalkEnd);
    const double echoIn = gatedPower(sc.echo, sc.echo, sc.rate, kTalkEnd, kDoubleTalkEnd);
    const double leftover = gatedPower(outNoNear, sc.echo, sc.rate, kTalkEnd, kDoubleTalkEnd);
    f.enrUnmatched = db(nearOut / leftover) - db(nearIn / echoIn);
    f.enr = gainOff
        ? db(nearOut / matchedEchoPower(sc, o, *gainOff, kTalkEnd, kDoubleTalkEnd)) - db(nearIn / echoIn)
        : f.enrUnmatched;
    return f;
}

Scene makeScene(int rate, const Samples& farSpeech, const Samples& nearSpeech)
{
    Scene sc;
    sc.rate = rate;
    const size_t n = size_t(kTotal * rate);
    sc.far = fit(farSpeech, n, rate);
    scaleTo(sc.far, 3277.0); // -20 dBFS while speaking
    g_seed = 0x2545f491;
    sc.echo = convolve(sc.far, roomResponse(rate));
    sc.nearSpeech.assign(n, 0);
    Samples talk = fit(nearSpeech, size_t((kDoubleTalkEnd - kTalkEnd) * rate), rate);
    scaleTo(talk, activeRms(sc.echo)); // as loud as the echo
    std::copy(talk.begin(), talk.end(), sc.nearSpeech.begin() + std::ptrdiff_t(kTalkEnd * rate));
    sc.mic.resize(n);
    sc.micNoNear.resize(n);
    double pink = 0, noisePower = 0;
    for (size_t i = 0; i < n; ++i) {
        pink += 0.1 * (noise() - pink);
        const double hum = pink * 270.0; // room noise, about -65 dBFS
        noisePower += hum * hum;
        sc.micNoNear[i] = int16_t(std::lround(std::clamp(sc.echo[i] + hum, -32767.0, 32767.0)));
        sc.mic[i]
            = int16_t(std::lround(std::clamp(double(sc.micNoNear[i]) + sc.nearSpeech[i], -32767.0, 32767.0)));
    }
    sc.noiseDb = 10.0 * std::log10(noisePower / double(n) / (32768.0 * 32768.0));
    return sc;
}

double rmsDb(const Samples& s)
{
    return 20.0 * std::log10(std::max(activeRms(s), 1e-3) / 32768.0);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.info=false"); // the processor's own start lines
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) {
        std::printf("bench_aec: needs espeak-ng and sox for the test speech; skipped\n");
        return 0;
    }
    QTemporaryDir dir;
    std::printf("at the start: %s\n\n", loadAverage().c_str());

    std::printf(
        "Echo cancellation quality: far-end speech (espeak-ng) played through a simulated room\n"
        "(50 ms delay, direct path and a 100 ms decaying tail) and handed to the canceller as it is\n"
        "written to the speaker (renderPlayed), 10 ms before each 10 ms microphone read; the speaker\n"
        "plays it at once (the whole call path is bench_call_audio's). Room noise, %.0f s far-end\n"
        "single talk, %.0f s double talk with a second voice as loud as the echo, %.0f s single talk again.\n"
        "ERLE over the echo frames from %.0f s on (and after the double talk).\n"
        "ENR = echo-to-near-end improvement over the double talk: (near-end speech / echo) power at the\n"
        "output minus the same at the microphone; leftover echo from the same run without near-end\n"
        "speech, near-end part = output with it minus output without it. A fixed gain cancels out of\n"
        "it; the automatic gain (*) settles differently in the two runs, so there the echo-only run's\n"
        "leftover echo is first brought, per 100 ms, to the gain of the run with near-end speech, each\n"
        "run's gain measured against the same chain with the gain off.\n"
        "near-end lost = near-end speech power over the output power it adds.\n"
        "Goals: >= 40 dB of echo reduction once converged; >= 10 dB above the speexdsp baseline;\n"
        "<= 6 dB of near-end speech lost in double talk.\n\n",
        kTalkEnd, kDoubleTalkEnd - kTalkEnd, kTotal - kDoubleTalkEnd, kConvergedFrom);

    enum Row { AsRun, GainOff, Speex, SpeexPre };
    const std::vector<std::pair<const char*, Canceller>> cancellers {
        { "AudioProcessor, as call control runs it (NS moderate, AGC2 on)", audioProcessor(true) },
        { "AudioProcessor, automatic gain off", audioProcessor(false) },
        { "speexdsp echo canceller (baseline)", speex(false) },
        { "speexdsp echo canceller + preprocessor", speex(true) },
    };
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    // A goal missed where the echo is under the noise floor says nothing about the canceller.
    const auto judged = [](bool met, const Figures& f) {
        return met ? "met" : f.outEcho <= f.outPause + 1.5 ? "floor" : "MISSED";
    };
    for (int rate : { 16000, 48000 }) {
        const Samples farSpeech = speak(dir.path(), "en-us", kFarText, rate);
        const Samples nearSpeech = speak(dir.path(), "en-gb+f3", kNearText, rate);
        if (farSpeech.empty() || nearSpeech.empty()) {
            std::printf("bench_aec: could not make the test speech; skipped\n");
            return 0;
        }
        const Scene sc = makeScene(rate, farSpeech, nearSpeech);
        std::printf("%d Hz: far-end %.1f dBFS, echo at the microphone %.1f dBFS, room noise %.1f dBFS\n",
            rate, rmsDb(sc.far), rmsDb(sc.echo), sc.noiseDb);
        std::printf("  %-62s %8s %10s %9s %9s %9s %9s\n", "", "ERLE", "after DT", "ENR", "near-end",
            "out echo", "out pause");
        std::printf("  %-62s %8s %10s %9s %9s %9s %9s\n", "", "", "", "impr.", "lost", "(dBFS)", "(dBFS)");
        std::vector<Outputs> outputs;
        for (const auto& row : cancellers)
            outputs.push_back(run(sc, row.second));
        std::vector<Figures> f;
        for (size_t i = 0; i < cancellers.size(); ++i) {
            f.push_back(measure(sc, outputs[i], i == AsRun ? &outputs[GainOff] : nullptr));
            std::printf("  %-62s %5.1f dB %7.1f dB %5.1f dB%s %6.1f dB %9.1f %9.1f\n", cancellers[i].first,
                f[i].erle, f[i].erleAfter, f[i].enr, i == AsRun ? "*" : " ", f[i].nearLost, f[i].outEcho,
                f[i].outPause);
        }
        std::printf(
            "  * gain-matched. Below the gain-off row because the adaptive gain rises in the near-end\n"
            "    talker's pauses and lifts the leftover echo there more than the speech. Comparing the two\n"
            "    runs as they are would give %.1f dB: the gain sits lower with near-end speech than\n"
            "    without, and that difference would count as echo.\n",
            f[AsRun].enrUnmatched);
        std::printf("  goals, each judged on the figures that mean something for the row:\n");
        std::printf("    as call control runs it (on ENR; ERLE counts its gain as lost echo reduction):\n");
        std::printf(
            "      echo reduction %.1f dB (goal >= 40 dB): %s; lead over the baseline's ENR %+.1f dB\n"
            "      (goal >= +10 dB): %s\n",
            f[AsRun].enr, judged(f[AsRun].enr >= 40, f[GainOff]), f[AsRun].enr - f[Speex].enr,
            judged(f[AsRun].enr - f[Speex].enr >= 10, f[GainOff]));
        std::printf(
            "      (over speexdsp with its preprocessor %+.1f dB); near-end lost %.1f dB (goal <= 6 dB): %s\n"
            "      (negative: the gain lifts it)\n",
            f[AsRun].enr - f[SpeexPre].enr, f[AsRun].nearLost, verdict(f[AsRun].nearLost <= 6));
        std::printf(
            "    automatic gain off (on ERLE, the issue's measure; its ENR is %.1f dB, %+.1f dB over the "
            "baseline's):\n",
            f[GainOff].enr, f[GainOff].enr - f[Speex].enr);
        std::printf(
            "      echo reduction %.1f dB (goal >= 40 dB): %s; lead over the baseline's ERLE %+.1f dB\n"
            "      (goal >= +10 dB): %s\n",
            f[GainOff].erle, judged(f[GainOff].erle >= 40, f[GainOff]), f[GainOff].erle - f[Speex].erle,
            judged(f[GainOff].erle - f[Speex].erle >= 10, f[GainOff]));
        std::printf("      (over speexdsp with its preprocessor %+.1f dB); near-end lost %.1f dB (goal <= 6 "
                    "dB): %s\n\n",
            f[GainOff].erle - f[SpeexPre].erle, f[GainOff].nearLost, verdict(f[GainOff].nearLost <= 6));
    }
    std::printf(
        "out echo / out pause: output level in the frames with echo / in the far-end pauses, single talk.\n"
        "Where they are equal the residual echo is below the output's noise floor and the ERLE figure is\n"
        "set by that floor: a goal missed there reads \"floor\" (echo / pause of the gain-off row within\n"
        "1.5 dB), the figure being the noise's, not the canceller's. As call control runs it, the\n"
        "automatic gain (AGC2, adaptive digital) climbs to its 30 dB maximum during far-end single talk,\n"
        "held back only by its -50 dBFS output-noise limit: the floor and whatever echo is left come out "
        "about 30 dB louder, which ERLE counts as\n"
        "lost echo reduction, and the near-end speech comes out louder too (a negative loss). ENR weighs\n"
        "echo against near-end speech at the same gain, so it is the figure to judge that row on. The\n"
        "gain-off row is the echo canceller and noise suppressor alone.\n");
    std::printf("\nat the end: %s\n", loadAverage().c_str());
    return 0;
}
