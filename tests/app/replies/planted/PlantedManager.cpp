// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Not built: requests straight through a network manager the scan must count.
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

class PlantedFetcher
{
public:
    void fetch()
    {
        // Held by value.
        m_held.get(QNetworkRequest(QUrl(QStringLiteral("https://planted.example/a"))));
        // Under a name that says nothing of the network.
        m_courier->deleteResource(QNetworkRequest(QUrl(QStringLiteral("https://planted.example/b"))));
        // Made here, its type left to the compiler.
        auto* runner = new QNetworkAccessManager();
        runner->post(QNetworkRequest(QUrl(QStringLiteral("https://planted.example/c"))), QByteArray());
        // Held by a guard and by an owner.
        m_kept->put(QNetworkRequest(QUrl(QStringLiteral("https://planted.example/d"))), QByteArray());
        m_owned->sendCustomRequest(QNetworkRequest(QUrl(QStringLiteral("https://planted.example/e"))), "PATCH");
    }

private:
    QNetworkAccessManager m_held;
    QNetworkAccessManager* m_courier = nullptr;
    QPointer<QNetworkAccessManager> m_kept;
    std::unique_ptr<QNetworkAccessManager> m_owned;
};
