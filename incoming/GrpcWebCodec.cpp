// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "GrpcWebCodec.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
// Seven bits a byte: nine bytes carry 63 bits and the tenth the last one.
constexpr int kMaxVarintBytes = 10;

// Needs five bytes in the buffer: the flags, then the big-endian length, so 00 00 00 01 02 gives
// 258. Reading through uchar keeps bytes from 0x80 up from being sign-extended.
quint32 lengthAt(const QByteArray& buffer)
{
    const auto* p = reinterpret_cast<const uchar*>(buffer.constData());
    return (quint32(p[1]) << 24) | (quint32(p[2]) << 16) | (quint32(p[3]) << 8) | quint32(p[4]);
}
} // namespace

QByteArray GrpcWebCodec::frame(const QByteArray& payload, quint8 flags)
{
    const auto n = quint32(payload.size());
    QByteArray out;
    out.reserve(payload.size() + 5);
    out.append(char(flags));
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    out.append(payload);
    return out;
}

// Walks the buffer with pos and removes the taken bytes once, at the end. On Oversized that
// removal is skipped while frames found earlier in the call are already in the list, so parsing
// the same buffer again would add them twice.
GrpcWebCodec::Split GrpcWebCodec::takeFrames(QByteArray& buffer, QList<Frame>& frames)
{
    int pos = 0;
    while (buffer.size() - pos > 4) {
        const quint32 length = lengthAt(buffer.mid(pos, 5));
        // Tested before the payload has arrived, so a huge length is not waited for. The limit
        // also keeps length + 5 from wrapping and the casts to int in range.
        if (length > kMaxFrame)
            return Split::Oversized;
        if (quint32(buffer.size() - pos) < length + 5)
            break;
        frames.append(Frame { quint8(buffer.at(pos)), buffer.mid(pos + 5, int(length)) });
        pos += int(length) + 5;
    }
    buffer.remove(0, pos);
    return Split::Ok;
}

int GrpcWebCodec::trailerStatus(const QByteArray& payload)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    const QStringList lines = QString::fromUtf8(payload).split(lineBreaks, Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        if (line.left(colon).trimmed().compare(QLatin1String("grpc-status"), Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const int status = line.mid(colon + 1).trimmed().toInt(&ok);
        // A status that is not an integer does not end the search; a later line may still give
        // one.
        if (ok)
            return status;
    }
    return -1;
}

// Low seven bits go first, and the high bit says that more follow: 300 is written as AC 02.
void GrpcWebCodec::writeVarint(QByteArray& out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

void GrpcWebCodec::writeString(QByteArray& out, int field, const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    // The low three bits are the wire type, 2 for length-delimited, and the rest the field number:
    // field 1 gives 0x0A. The length after it counts UTF-8 bytes, not QString characters.
    writeVarint(out, (quint64(field) << 3) | 2);
    writeVarint(out, quint64(bytes.size()));
    out.append(bytes);
}

// Only success moves pos; after a failure value may hold part of the bits and must not be used.
bool GrpcWebCodec::readVarint(const QByteArray& in, int& pos, quint64& value)
{
    value = 0;
    for (int i = 0; i < kMaxVarintBytes; ++i) {
        if (pos + i >= in.size())
            return false;
        const auto byte = quint8(in.at(pos + i));
        // The tenth byte holds only the top bit of a 64-bit value.
        if (i == kMaxVarintBytes - 1 && byte > 1)
            return false;
        value |= quint64(byte & 0x7f) << (7 * i);
        if (!(byte & 0x80)) {
            pos += i + 1;
            return true;
        }
    }
    return false;
}

QByteArray GrpcWebCodec::addConnectionRequest(const QString& clientId, const QString& deviceId)
{
    QByteArray message;
    writeString(message, 1, clientId);
    writeString(message, 2, deviceId);
    return message;
}

QByteArray GrpcWebCodec::streamRequest(const QString& connectionId)
{
    QByteArray message;
    writeString(message, 1, connectionId);
    return message;
}

// Repeated fields all stay in the list, in wire order; the last one wins because the callers
// overwrite as they go.
QList<QPair<quint64, QByteArray>> GrpcWebCodec::stringFields(const QByteArray& message, bool fixedWidth)
{
    QList<QPair<quint64, QByteArray>> fields;
    int pos = 0;
    while (pos < message.size()) {
        quint64 key = 0;
        if (!readVarint(message, pos, key))
            break;
        const int wireType = int(key & 7);
        quint64 skip = 0;
        if (wireType == 0) {
            // Read only to step over the number, whose length is not known beforehand.
            quint64 ignored = 0;
            if (!readVarint(message, pos, ignored))
                break;
            continue;
        }
        if (wireType == 2) {
            quint64 length = 0;
            // Compared as unsigned 64-bit before the cast to int, so an oversized length cannot
            // turn negative and move pos backwards.
            if (!readVarint(message, pos, length) || length > quint64(message.size() - pos))
                break;
            fields.append({ key >> 3, message.mid(pos, int(length)) });
            pos += int(length);
            continue;
        }
        if (fixedWidth && wireType == 1)
            skip = 8;
        else if (fixedWidth && wireType == 5)
            skip = 4;
        // A skip still at zero means a wire type this call does not step over; the fields gathered
        // so far are returned.
        if (skip == 0 || skip > quint64(message.size() - pos))
            break;
        pos += int(skip);
    }
    return fields;
}

// Fixed-width fields are not skipped here, so one standing before field 3 ends the scan and the id
// stays empty.
QString GrpcWebCodec::connectionIdOf(const QByteArray& message)
{
    QString id;
    for (const auto& [field, bytes] : stringFields(message, false)) {
        if (field == 3)
            id = QString::fromUtf8(bytes);
    }
    return id;
}

GrpcWebCodec::Notification GrpcWebCodec::decodeNotification(const QByteArray& message)
{
    Notification n;
    for (const auto& [field, bytes] : stringFields(message, true)) {
        // Stays null for field numbers not listed, which are ignored; a listed field absent from
        // the message leaves its string empty.
        QString* target = nullptr;
        switch (field) {
        case 1: target = &n.text; break;
        case 5: target = &n.clientId; break;
        case 6: target = &n.callId; break;
        case 9: target = &n.type; break;
        case 10: target = &n.extraDetails; break;
        default: break;
        }
        if (target)
            *target = QString::fromUtf8(bytes);
    }
    return n;
}
