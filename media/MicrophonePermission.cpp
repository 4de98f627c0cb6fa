// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "MicrophonePermission.h"

#include <QMetaObject>
#include <QObject>

namespace {
// Answers permission queries from one process-wide override when it is active, and with Granted
// otherwise. status() reads current while request() delivers answer, and the two are independent:
// being answered does not change what status() returns.
struct Override
{
    bool active = false;
    MicrophonePermission::Status current = MicrophonePermission::Status::Granted;
    MicrophonePermission::Status answer = MicrophonePermission::Status::Granted;
};

Override& testOverride()
{
    static Override o;
    return o;
}
} // namespace

MicrophonePermission::Status MicrophonePermission::status()
{
    return testOverride().active ? testOverride().current : Status::Granted;
}

void MicrophonePermission::request(QObject* context, std::function<void(Status)> answered)
{
    if (!context || !answered)
        return;
    // Fixed when the request is made, so a later override or reset does not alter an answer
    // already queued.
    const Status answer = testOverride().active ? testOverride().answer : Status::Granted;
    // Queued on context: a destroyed context drops the answer, as a platform request would.
    QMetaObject::invokeMethod(
        context, [answered = std::move(answered), answer] { answered(answer); }, Qt::QueuedConnection);
}

void MicrophonePermission::overrideForTesting(Status current, Status answer)
{
    testOverride() = Override { true, current, answer };
}

void MicrophonePermission::resetForTesting()
{
    // A default Override is inactive, which brings back Granted for both calls.
    testOverride() = Override {};
}
