// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The recently-used agents list as read back from the settings file.
#include "AgentEntry.h"
#include "FuzzSupport.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString stored = Fuzz::text(data, size);
    QVariantList agents;
    for (const char* id : { "a", "b", "c", "" })
        agents << QVariantMap { { QStringLiteral("id"), QString::fromLatin1(id) } };
    AgentEntry::applyRecency(agents, stored, QStringLiteral("b"));
    Fuzz::require(agents.size() == 4);
    for (const QVariant& agent : agents)
        Fuzz::require(agent.toMap().value(QStringLiteral("lastUsedAt")).toLongLong() >= 0);
    const QString next = AgentEntry::notedUse(stored, QStringLiteral("a"), 1700000000);
    AgentEntry::applyRecency(agents, next, QString());
    for (const QVariant& agent : agents) {
        const QVariantMap m = agent.toMap();
        if (m.value(QStringLiteral("id")).toString() == QLatin1String("a"))
            Fuzz::require(m.value(QStringLiteral("lastUsedAt")).toLongLong() == 1700000000);
    }
    return 0;
}
