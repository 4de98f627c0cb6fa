// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallDisposition.h"

#include <QVariantMap>

// All three keys in every write, a cleared one as empty: the record's latest row of each key is
// then what the wrap-up shows, never a sub-outcome or note left over from an earlier choice.
QVariantList CallDisposition::pairs(const QString& key, const QString& sub, const QString& note)
{
    const auto pair = [](const char* k, const QString& value) {
        return QVariantMap { { QStringLiteral("key"), QString::fromLatin1(k) },
            { QStringLiteral("value"), value } };
    };
    return { pair("disposition", key), pair("disposition_sub", sub), pair("disposition_note", note) };
}
