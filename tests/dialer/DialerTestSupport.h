// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "AgentSession.h"
#include "DialerService.h"
#include "GraphQLClient.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"

/// What the dialer tests share besides the sandbox helpers: rows of the sandbox's dialer
/// fixtures (sandbox/fixtures/dialer_*.json) and a fixture with a fresh dialer service per case.
namespace DialerTest {
using namespace SandboxHelpers;

/// Calling numbers and AI agents of the fixtures.
inline const QString kTokenBangalore = QStringLiteral("d5de0af7-4e8a-5c84-b28b-b529384dfb61");
inline const QString kTokenMumbai = QStringLiteral("eb111e97-1cda-5935-95ca-85d5ff12c3c4");
inline const QString kTokenHyderabad = QStringLiteral("99c4d4ea-f3a0-58ac-9dfc-36b275c0dda3");
inline const QString kTokenKolkata = QStringLiteral("13026e8c-f041-5fdf-9733-994c5a77f03f");
inline const QString kAgentPriya = QStringLiteral("602cb6bf-4222-53e3-905d-1f7650a42de7");
inline const QString kAgentKabir = QStringLiteral("992e3f87-a65e-5469-8637-96dc8a0aa9ed");
/// A completed call of the fixtures (rk-5).
inline const QString kCompletedCall = QStringLiteral("4a5c3f67-9e4e-5934-8f3f-686812946432");

/// The value of `key` in each row of a list of maps, as text.
inline QStringList keys(const QVariantList& list, const char* key = "id")
{
    QStringList out;
    for (const QVariant& v : list)
        out.append(v.toMap().value(QLatin1String(key)).toString());
    return out;
}

/// A test case run with the agent signed in afresh and a new dialer service for each case.
class DialerCase : public QObject
{
    Q_OBJECT
protected:
    Store* store() const { return m_session->store(); }
    DialerService& dialer() { return *m_dialer; }

    std::unique_ptr<AgentSession> m_session;
    std::unique_ptr<DialerService> m_dialer;

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        m_session = std::make_unique<AgentSession>(this);
    }

    void init()
    {
        QVERIFY(m_session->restart());
        m_dialer = std::make_unique<DialerService>(m_session->gql(), store());
    }

    void cleanup() { m_dialer.reset(); }
};

} // namespace DialerTest
