// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QPointer>
#include <QTest>
#include <atomic>
#include <dlfcn.h>
#include <memory>

#include "SinkRetirement.h"
#include "TestExit.h"
#include "TestWaits.h"
#include "ToneOutput.h"

// This program stands between Qt and libpulse's pa_stream_drain, to see whether the sink a drain
// was asked for is still there when the server answers. The library's types stay opaque here.
namespace {
using SuccessCallback = void (*)(void* stream, int success, void* userdata);
using DrainFn = void* (*)(void* stream, SuccessCallback callback, void* userdata);
using FlushFn = void* (*)(void* stream, SuccessCallback callback, void* userdata);
using WriteFn = int (*)(void* stream, const void* data, size_t bytes, void (*freeData)(void*), qint64 offset,
    int seek);
using UnrefFn = void (*)(void* operation);

template <typename Fn>
Fn next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// 20 s at 16 kHz: a request with this queued behind it stays open until the sink closes.
constexpr int kQueuedBytes = 640000;

std::atomic<bool> g_watching { false };
std::atomic<bool> g_open { false };
std::atomic<int> g_asked { 0 };
std::atomic<int> g_answeredLive { 0 };
std::atomic<int> g_answeredGone { 0 };

struct Asked
{
    SuccessCallback callback;
    void* userdata;
    QPointer<QObject> sink;
};

void answered(void* stream, int success, void* data)
{
    std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
    g_open = false;
    if (!asked->sink) {
        // Qt's callback would run on a deleted sink.
        ++g_answeredGone;
        return;
    }
    ++g_answeredLive;
    asked->callback(stream, success, asked->userdata);
}
} // namespace

extern "C" void* pa_stream_drain(void* stream, SuccessCallback callback, void* userdata)
{
    static const auto drain = next<DrainFn>("pa_stream_drain");
    static const auto unref = next<UnrefFn>("pa_operation_unref");
    if (g_watching && userdata && callback) {
        // A sink's own request, on an underflow. Audio written after it keeps it open, as a call's
        // playout that goes on writing does.
        static const auto write = next<WriteFn>("pa_stream_write");
        const QByteArray silence(kQueuedBytes, '\0');
        write(stream, silence.constData(), size_t(silence.size()), nullptr, 0, 0);
        g_open = true;
        ++g_asked;
        // The platform sink is a QObject at the address Qt hands libpulse.
        return drain(stream, answered, new Asked { callback, userdata, static_cast<QObject*>(userdata) });
    }
    if (g_watching && !userdata && g_open) {
        // The sink closing while its request is open: the server answers it now, as it does when
        // the queued audio runs out just as the call ends.
        static const auto flush = next<FlushFn>("pa_stream_flush");
        if (void* operation = flush(stream, nullptr, nullptr))
            unref(operation);
    }
    return drain(stream, callback, userdata);
}

class TestSinkRetirement : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (QMediaDevices::defaultAudioOutput().isNull())
            QSKIP("no audio output");
        g_asked = g_answeredLive = g_answeredGone = 0;
        g_open = false;
        g_watching = true;
    }

    void cleanup() { g_watching = false; }

    // A reply to a drain the sink asked for on an underflow can come after the sink stopped; it
    // must find the sink still there, and the sink must still go in the end.
    void aLateReplyFindsTheSink_data()
    {
        QTest::addColumn<bool>("tone");
        QTest::newRow("the call's speaker, written to") << false;
        QTest::newRow("a tone, reading its source, its owner gone") << true;
    }

    void aLateReplyFindsTheSink()
    {
        QFETCH(bool, tone);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        const QAudioFormat format = ToneOutput::format(device, 16000);
        const QByteArray pcm(format.bytesForDuration(100000), '\0');
        auto owner = std::make_unique<QObject>();
        QBuffer* source = nullptr;
        QPointer<QAudioSink> sink;
        if (tone) {
            source = new QBuffer(owner.get());
            source->setData(pcm);
            source->open(QIODevice::ReadOnly);
            sink = ToneOutput::start(device, format, source, format.bytesForDuration(160000), owner.get());
        } else {
            sink = new QAudioSink(device, format);
            // A short buffer, as the call's speaker has: the stream starts once it is full.
            sink->setBufferSize(format.bytesForDuration(40000));
            QIODevice* io = sink->start();
            QVERIFY(io);
            io->write(pcm);
        }
        // What it had played out, the sink underflows and asks for a drain.
        QTRY_VERIFY(g_asked > 0);
        // Still open as the sink stops, or this run shows nothing.
        QVERIFY(g_open);
        if (tone) {
            ToneOutput::cut(sink, std::exchange(source, nullptr));
            owner.reset();
        } else {
            SinkRetirement::retire(sink);
        }
        QTRY_VERIFY(g_answeredLive + g_answeredGone > 0);
        QCOMPARE(g_answeredGone.load(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(sink.isNull(), SinkRetirement::kGraceMs + TestWaits::kCeilingMs);
    }
};

ORVIX_AUDIO_TEST_MAIN(TestSinkRetirement)
#include "tst_SinkRetirement.moc"
