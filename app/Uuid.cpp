// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "Uuid.h"

#include <QRegularExpression>

// Matches against a pattern built once; \z, unlike $, also refuses a trailing line feed.
bool isUuid(const QString& text)
{
    static const QRegularExpression uuid(
        QStringLiteral("\\A[0-9a-fA-F]{8}(?:-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}\\z"));
    return uuid.match(text).hasMatch();
}
