// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A service string holding an <img> tag must show as text and fetch nothing. A local listener
// counts the connections the image URL would bring; a rich-text label first shows it would see
// one.
#include <QDirIterator>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "FakeServices.h"
#include "TestWaits.h"

class TestMarkupNoFetch : public QObject
{
    Q_OBJECT

    QTcpServer m_server;
    int m_connections = 0;

    QString evil() const
    {
        return QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\"><b>Acme</b>")
            .arg(m_server.serverPort());
    }

    /// Shows `body` (QML, with EVIL standing for the string) over the fakes, with `fakes` set on
    /// them first, and waits long enough for an image request to arrive.
    void show(const QString& body, const QVariantMap& fakes)
    {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QString error;
        const QList<QObject*> objects = FakeServices::install(view.engine(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (QObject* fake : objects) {
            const QString name = fake->property("contextName").toString();
            for (auto it = fakes.cbegin(); it != fakes.cend(); ++it) {
                if (it.key().section(u'.', 0, 0) == name)
                    fake->setProperty(qPrintable(it.key().section(u'.', 1)), it.value());
            }
        }
        view.rootContext()->setContextProperty(QStringLiteral("EVIL"), evil());
        auto* component = new QQmlComponent(view.engine(), &view);
        component->setData(("import QtQuick\nimport OrvixDialer\nItem { width: 600; height: 500\n"
                            "function openPopup() { if (subject.popup) subject.popup.open(); else if "
                            "(subject.box) subject.box.popup.open() }\n"
                               + body + "\n}")
                               .toUtf8(),
            QUrl(QStringLiteral("qrc:/markup-test.qml")));
        QObject* root = component->create();
        QVERIFY2(root, qPrintable(component->errorString()));
        view.setContent(component->url(), component, root);
        view.resize(600, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QMetaObject::invokeMethod(root, "openPopup");
        (void)view.grabWindow();
        QTest::qWait(800);
        (void)view.grabWindow();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->close();
                socket->deleteLater();
            }
        });
    }

    void init() { m_connections = 0; }

    // The fault the kit guards against: the style's default text format fetches the image.
    void richTextFetches()
    {
        show(QStringLiteral("Text { id: subject; text: EVIL }"), {});
        QTRY_VERIFY(m_connections > 0);
    }

    void kitShowsItAsText_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QVariantMap>("fakes");
        const QVariantList named { QVariantMap { { "id", "e" }, { "name", "EVIL" } } };
        QTest::newRow("tooltip")
            << "PlainToolTip { id: subject; text: EVIL; visible: true; timeout: -1; delay: 0 }"
            << QVariantMap();
        QTest::newRow("account switcher")
            << "AccountSwitcher { id: subject; accounts: [{ id: 'e', name: EVIL }]; ownLabel: EVIL }"
            << QVariantMap();
        QTest::newRow("agent picker")
            << "AgentPicker { id: subject; width: 300 }" << QVariantMap { { "dialer.agents", named } };
        QTest::newRow("calling-number picker") << "TokenPicker { id: subject; width: 300; tokenId: 'e' }"
                                               << QVariantMap { { "dialer.tokens", named } };
        // The schema's description is the empty value field's placeholder.
        QTest::newRow("needs-you value field")
            << "NeedsYouZone { id: subject; width: 500; model: ListModel { id: fields }\n"
               "  panel: QtObject { property int gridColumns: 1; property string flashKey: ''\n"
               "    function hold() {} function save() {} function focusAway() {} }\n"
               "  Component.onCompleted: fields.append({ key: 'plan', type: 'text', description: EVIL,\n"
               "                                         value: '', custom: false }) }"
            << QVariantMap();
    }

    void kitShowsItAsText()
    {
        QFETCH(QString, body);
        QFETCH(QVariantMap, fakes);
        // The fakes take the string itself, not the placeholder.
        for (auto it = fakes.begin(); it != fakes.end(); ++it) {
            QVariantList rows = it.value().toList();
            for (QVariant& row : rows) {
                QVariantMap map = row.toMap();
                map.insert(QStringLiteral("name"), evil());
                row = map;
            }
            it.value() = rows;
        }
        show(body, fakes);
        QCOMPARE(m_connections, 0);
    }

    // Qt 6.4.2 crashes when one of these controls shows an <img> in its default label, so every
    // one in the module draws its own. A new one that keeps the default is caught here.
    void everyButtonDrawsItsOwnLabel()
    {
        static const QRegularExpression opening(
            QStringLiteral("^\\s*(Button|ToolButton|TabButton|ItemDelegate|RoundButton|MenuItem)\\s*\\{"),
            QRegularExpression::MultilineOption);
        QStringList missing;
        int seen = 0;
        QDirIterator files(QStringLiteral(ORVIX_QML_SOURCE_DIR), { QStringLiteral("*.qml") }, QDir::Files,
            QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto it = opening.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                ++seen;
                if (!ownBlock(text, match.capturedEnd() - 1).contains(QLatin1String("contentItem:")))
                    missing << QStringLiteral("%1:%2 %3")
                                   .arg(QFileInfo(path).fileName())
                                   .arg(text.left(match.capturedStart(1)).count(u'\n') + 1)
                                   .arg(match.captured(1));
            }
        }
        QVERIFY2(seen > 0, "no controls found: wrong source folder?");
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

private:
    /// The text of the block opening at `brace`, without its nested blocks, strings and comments.
    static QString ownBlock(const QString& text, qsizetype brace)
    {
        QString own;
        int depth = 0;
        for (qsizetype i = brace; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u'"' || c == u'\'') {
                for (++i; i < text.size() && text.at(i) != c; ++i) {
                    if (text.at(i) == u'\\')
                        ++i;
                }
                continue;
            }
            if (c == u'/' && i + 1 < text.size() && text.at(i + 1) == u'/') {
                while (i < text.size() && text.at(i) != u'\n')
                    ++i;
                continue;
            }
            if (c == u'{')
                ++depth;
            else if (c == u'}' && --depth == 0)
                break;
            else if (depth == 1)
                own += c;
        }
        return own;
    }
};

QTEST_MAIN(TestMarkupNoFetch)
#include "tst_MarkupNoFetch.moc"
