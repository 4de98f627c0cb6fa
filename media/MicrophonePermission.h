// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <functional>

class QObject;

/// The operating system's permission to use the microphone.
///
/// This platform has no such permission, so it always reads as granted. Tests can make it read
/// as undetermined or denied, and choose how a request is answered. GUI thread only.
class MicrophonePermission
{
public:
    enum class Status { Undetermined, Granted, Denied };

    /// The permission as it stands, without asking anyone.
    static Status status();
    /// Asks for the permission. The answer arrives later on the event loop of context's thread,
    /// never during this call, and is dropped when context is gone by then.
    static void request(QObject* context, std::function<void(Status)> answered);

    /// Test seam: status() reads current and a request is answered with answer, until reset.
    static void overrideForTesting(Status current, Status answer);
    /// Test seam: back to what the platform says.
    static void resetForTesting();
};
