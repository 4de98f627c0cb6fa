// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>
#include <vector>

/// A small WebRTC layer of our own on GStreamer's webrtcbin, shaped like the parts of
/// libdatachannel's rtc:: API that the transport uses. Only this layer includes GStreamer headers.
///
/// Thread contract of the whole layer: user callbacks arrive on GStreamer threads (peer connection,
/// data channel, gathering and a refused answer on webrtcbin's own thread, RTP on a streaming
/// thread, the silence watchdog on the layer's timer thread). No call made from the user's thread
/// waits for webrtcbin. close() on a peer connection detaches every callback of it, its track and
/// its channels, so none starts afterwards, and waits for one in flight, but at most 500 ms: a
/// callback still running then finishes after close() has returned, so callbacks must not depend
/// on their user outliving close(). Callbacks must not block and must not call close().
namespace rtc {

using binary = std::vector<std::byte>;
using message_variant = std::variant<binary, std::string>;

enum class LogLevel { None = 0, Fatal = 1, Error = 2, Warning = 3, Info = 4, Debug = 5, Verbose = 6 };
using LogCallback = std::function<void(LogLevel level, std::string message)>;

/// Routes the layer's own lines and GStreamer's WebRTC, ICE, DTLS and SCTP debug lines up to
/// `level` to `callback`, called on whatever thread logs. Install once, before the first
/// connection.
void InitLogger(LogLevel level, LogCallback callback = nullptr);

/// Starts GStreamer and fills its process-wide DTLS certificate cache on a worker thread, so the
/// first call does not wait ~200 ms for a key. Returns at once; call once at start-up.
void Preload();

/// Waits for every background close (and the preload) to finish, at most 5 s. Call before the
/// process exits and whenever a test wants the layer idle.
void Cleanup();

} // namespace rtc
