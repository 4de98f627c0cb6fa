// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QtGlobal>

/// How the call ended and what has been told of it: the status and source of its end, whether the
/// backend ended it or was asked to, which call updates went out, and whether it is recorded and
/// filed. Kept by the call controller (GUI thread only).
struct CallEnding
{
    /// The status the call ended with; empty while it lasts.
    QString finalStatus;
    /// What ended it: "user", "remote", "server" or "error".
    QString finishReason;
    /// When it ended, in ms since the epoch; 0 while it lasts.
    qint64 endedAtMs = 0;
    /// The backend or the bridge reported the end: no hang-up needs to go back.
    bool backendEnded = false;
    /// The backend hang-up of this call has been sent.
    bool backendHungUp = false;
    /// The answer's and the end's call updates have gone to the backend (or must not go).
    bool inProgressReported = false;
    bool endReported = false;
    /// The call's local record is written (or must not be).
    bool persisted = false;
    /// The call is filed: its wrap-up is over.
    bool finalized = false;
};
