// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Which scene graph the machine gets: software where OpenGL draws on the CPU or is missing,
// OpenGL on a GPU, and whatever the agent asked for in the environment.
#include <QtTest>

#include "SceneGraphChoice.h"

using SceneGraphChoice::Backend;

class TestSceneGraphChoice : public QObject
{
    Q_OBJECT

private slots:
    void choose_data()
    {
        QTest::addColumn<QString>("askedFor");
        QTest::addColumn<bool>("glAvailable");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << "" << true << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << "" << true << "softpipe" << true;
        QTest::newRow("swrast") << "" << true << "Mesa X11 swrast" << true;
        QTest::newRow("no OpenGL") << "" << false << "" << true;
        QTest::newRow("GPU") << "" << true << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        QTest::newRow("GPU named like a word") << "" << true << "AMD Radeon llvmpipeline" << false;
        QTest::newRow("agent asked for OpenGL") << "opengl" << true << "llvmpipe" << false;
        QTest::newRow("agent asked, no OpenGL") << "rhi" << false << "" << false;
    }
    void choose()
    {
        QFETCH(QString, askedFor);
        QFETCH(bool, glAvailable);
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(SceneGraphChoice::choose(askedFor, glAvailable, renderer) == Backend::Software, software);
    }
};

QTEST_GUILESS_MAIN(TestSceneGraphChoice)
#include "tst_SceneGraphChoice.moc"
