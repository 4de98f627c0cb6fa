// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// The gRPC-web framing and the few protobuf messages of the notification gateway, encoded by
/// hand. Pure functions, no network; everything read from the wire is bounded: a frame's payload
/// is at most kMaxFrame bytes, a varint at most 10 bytes, a length never past the bytes left.
class GrpcWebCodec
{
public:
    static constexpr quint32 kMaxFrame = 1u << 20;
    static constexpr quint8 kTrailerFlag = 0x80;

    struct Frame
    {
        quint8 flags = 0;
        QByteArray payload;
        bool isTrailer() const { return flags & kTrailerFlag; }
    };

    enum class Split {
        Ok, ///< every complete frame was taken; a partial one stays buffered
        Oversized, ///< a frame header announced more than kMaxFrame bytes; the buffer is unusable
    };

    struct Notification
    {
        QString text;
        QString clientId;
        QString callId;
        QString type;
        QString extraDetails;
    };

    /// One frame: flags, the payload length (32-bit big-endian), the payload.
    static QByteArray frame(const QByteArray& payload, quint8 flags = 0);
    /// Moves every complete frame from the front of buffer to frames.
    static Split takeFrames(QByteArray& buffer, QList<Frame>& frames);
    /// The first "grpc-status" line of a trailer payload whose value is an integer, else -1.
    static int trailerStatus(const QByteArray& payload);

    static void writeVarint(QByteArray& out, quint64 value);
    static void writeString(QByteArray& out, int field, const QString& value);
    /// Reads a varint at pos, advancing it; false when truncated or longer than 10 bytes.
    static bool readVarint(const QByteArray& in, int& pos, quint64& value);

    static QByteArray addConnectionRequest(const QString& clientId, const QString& deviceId);
    static QByteArray streamRequest(const QString& connectionId);
    /// Field 3 of an AddConnection reply, empty when absent.
    static QString connectionIdOf(const QByteArray& message);
    static Notification decodeNotification(const QByteArray& message);

private:
    /// The length-delimited fields of a message, last one winning, up to the first thing that
    /// cannot be read; fixed-width fields are skipped only when fixedWidth is set.
    static QList<QPair<quint64, QByteArray>> stringFields(const QByteArray& message, bool fixedWidth);
};
