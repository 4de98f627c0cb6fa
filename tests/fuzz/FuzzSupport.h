// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Shared by the libFuzzer targets: input as Qt types, and a quiet message handler so that log
// lines written by the code under test do not slow the run down. Built into the replay program
// instead (ORVIX_FUZZ_TARGET names the target), a target enrols its entry points there under
// names of its own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace Fuzz {

using OneInput = int (*)(const uint8_t*, size_t);
using Initialize = int (*)(int*, char***);
/// Makes a target known to the replay program by its name (defined there).
bool enrol(const char* name, OneInput one, Initialize init);

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

/// The input read as UTF-8 (invalid sequences become replacement characters).
inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

/// Splits the input at its first NUL byte: two independent texts for one run.
inline std::pair<QByteArray, QByteArray> halves(const uint8_t* data, size_t size)
{
    const QByteArray all = bytes(data, size);
    const qsizetype nul = all.indexOf('\0');
    if (nul < 0)
        return { all, QByteArray() };
    return { all.left(nul), all.mid(nul + 1) };
}

/// Stops the run with a crash the fuzzer reports when a property of the parser does not hold.
inline void require(bool holds)
{
    if (!holds)
        std::abort();
}

inline void quiet()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

} // namespace Fuzz

#define ORVIX_FUZZ_QUIET                                                                                     \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                       \
    {                                                                                                        \
        Fuzz::quiet();                                                                                       \
        return 0;                                                                                            \
    }

#ifdef ORVIX_FUZZ_TARGET
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Weak as under libFuzzer: a target without a set-up of its own enrols none.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {
[[maybe_unused]] const bool fuzzTargetEnrolled
    = Fuzz::enrol(ORVIX_FUZZ_TARGET, &LLVMFuzzerTestOneInput, &LLVMFuzzerInitialize);
} // namespace
#endif
