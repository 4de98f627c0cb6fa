// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The header's kit controls go away quietly: destroying one, as happens when a page or the
// header goes, runs no binding against an item already gone (a TypeError in the log each time).
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QtTest>

#include "FakeServices.h"
#include "TestWaits.h"

class TestKitTeardown : public QObject
{
    Q_OBJECT

private slots:
    void destroyedQuietly_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("opened");
        QTest::newRow("presence") << "StatusToggle {}" << false;
        QTest::newRow("presence, chooser opened") << "StatusToggle {}" << true;
        QTest::newRow("link quality") << "NetworkIndicator {}" << false;
        QTest::newRow("account switcher")
            << "AccountSwitcher { accounts: [{ id: 'a', name: 'Acme' }, { id: 'b', name: 'Beta' }] }"
            << false;
    }

    void destroyedQuietly()
    {
        QFETCH(QString, control);
        QFETCH(bool, opened);
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QString error;
        FakeServices::install(view.engine(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        view.resize(400, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Made on its own and handed to a row of the page beside a button, as the test pages do.
        QQmlComponent rowComponent(view.engine());
        rowComponent.setData("import QtQuick\nimport QtQuick.Controls\nRow { Button { text: 'before' } }",
            QUrl(QStringLiteral("qrc:/kit-teardown-row.qml")));
        auto* row = qobject_cast<QQuickItem*>(rowComponent.create());
        QVERIFY2(row, qPrintable(rowComponent.errorString()));
        row->setParentItem(view.contentItem());
        QQmlComponent component(view.engine());
        component.setData(("import QtQuick\nimport OrvixDialer\n" + control).toUtf8(),
            QUrl(QStringLiteral("qrc:/kit-teardown-control.qml")));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        item->setParent(row);
        item->setParentItem(row);
        item->forceActiveFocus();
        if (opened) {
            auto* popup = item->property("popup").value<QObject*>();
            QVERIFY(popup);
            QMetaObject::invokeMethod(popup, "open");
            QTRY_VERIFY(popup->property("opened").toBool());
        }
        (void)view.grabWindow();

        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|of null")));
        delete row;
    }
};

QTEST_MAIN(TestKitTeardown)
#include "tst_KitTeardown.moc"
