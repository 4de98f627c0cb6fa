// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "WavReader.h"

#include <QtEndian>
#include <algorithm>
#include <climits>

namespace {
quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}
} // namespace

WavReader::Result WavReader::read(const QByteArray& file)
{
    Result result;
    // Needs the full 12-byte header; the RIFF size field at offset 4 is not checked.
    if (file.size() <= 11 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE") {
        result.warning = QStringLiteral("[Ringback] asset is not a WAV file");
        return result;
    }

    quint16 audioFormat = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    const char* base = file.constData();
    const qint64 size = file.size();
    // 64-bit, so adding a chunk size near 4 GiB cannot wrap; a position past the end just ends the
    // loop.
    qint64 pos = 12;
    while (size - pos >= 8) {
        const QByteArray id = file.mid(pos, 4);
        const qint64 chunkSize = le32(base + pos + 4);
        const qint64 body = pos + 8;
        // A shorter format chunk is skipped, leaving the zeros that make the data check below
        // refuse the file.
        if (id == "fmt " && chunkSize >= 16 && size - body >= 16) {
            audioFormat = le16(base + body);
            channels = le16(base + body + 2);
            rate = le32(base + body + 4);
            bits = le16(base + body + 14);
        } else if (id == "data") {
            // The upper limit on the rate keeps the later cast to int in range. Breaking out leads
            // to the warning at the end.
            if (audioFormat != 1 || channels != 1 || bits != 16 || rate == 0 || rate > INT_MAX)
                break;
            qint64 count = std::min(chunkSize, size - body);
            // A chunk claiming 1001 bytes with 2000 left yields 1000.
            count -= count % 2;
            result.samples = file.mid(body, count);
            if (!result.samples.isEmpty())
                result.sampleRate = int(rate);
            // An empty data chunk is a failure without a warning.
            return result;
        }
        // Chunks start at even offsets: a 5-byte body at 20 puts the next header at 26.
        pos = body + chunkSize + (chunkSize % 2);
    }
    result.warning = QStringLiteral("[Ringback] asset must be PCM16 mono WAV");
    return result;
}
