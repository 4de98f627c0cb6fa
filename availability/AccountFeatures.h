// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

/// The four account features the desktop acts on, and how the backend's lists spell them.
struct AccountFeatures
{
    enum Feature { Dialer, NoiseCancellation, LiveTranscript, Copilot, Unknown };

    /// "orvix-dialer": the dialer as a whole.
    bool dialer = false;
    /// "dialer-noise-cancellation".
    bool noiseCancellation = false;
    /// "dialer-live-transcription".
    bool liveTranscript = false;
    /// "ai-recommendation": live AI suggestions.
    bool copilot = false;

    /// One switch of a member override, in the order given.
    struct Override
    {
        Feature feature;
        bool on;
        /// "+" or "-" and the key, as the log names it.
        QString note() const;
    };

    /// The feature of an exact key, Unknown for any other text.
    static Feature featureOf(const QString& key);
    static QString keyOf(Feature feature);

    /// The switches held by the "orvix_client" rows, read in order. "features_enabled" may be an
    /// object or a text holding one; keys are trimmed and lose one leading "/". Rows after the
    /// first that holds AI suggestions are not read.
    static AccountFeatures fromClientRows(const QJsonArray& rows);
    /// The known keys of a member override: a leading "!" switches the feature off, then one
    /// leading "/" is dropped; blank and unknown keys are skipped.
    static QList<Override> overridesFrom(const QJsonArray& keys);
};
