// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Not built: requests straight through a network manager the scan must count.
#include <QNetworkAccessManager>
#include <QNetworkRequest>

class PlantedFetcher
{
public:
    void fetch()
    {
        // Held by value.
        m_held.get(QNetworkRequest(QUrl(QStringLiteral("https://planted.example/a"))));
        // Under a name that says nothing of the network.
        m_courier->deleteResource(QNetworkRequest(QUrl(QStringLiteral("https://planted.example/b"))));
    }

private:
    QNetworkAccessManager m_held;
    QNetworkAccessManager* m_courier = nullptr;
};
