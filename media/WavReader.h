// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QString>

/// Finds the samples of a mono 16-bit integer PCM WAV file in memory.
///
/// Walks the RIFF chunks after the "WAVE" header, skipping unknown ones (with their pad byte),
/// and takes the first "data" chunk that follows a suitable "fmt " chunk. A data chunk that runs
/// past the end of the file is cut to what is there, and to a whole number of samples.
class WavReader
{
public:
    struct Result
    {
        /// The data chunk's bytes: 16-bit little-endian samples; empty on failure.
        QByteArray samples;
        /// Samples per second; 0 on failure.
        int sampleRate = 0;
        /// Why the file was refused, ready to log; empty on success and for an empty data chunk.
        QString warning;

        bool ok() const { return !samples.isEmpty(); }
    };

    static Result read(const QByteArray& file);
};
