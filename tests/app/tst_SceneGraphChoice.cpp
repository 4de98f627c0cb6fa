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

    // Which X servers are worth making an OpenGL context on to read the renderer.
    void x11OffersGpu_data()
    {
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<bool>("gpu");
        QTest::newRow("Xvfb, VNC: no DRI") << QStringList { "GLX", "RENDER", "Present" } << false;
        QTest::newRow("none at all") << QStringList {} << false;
        QTest::newRow("Mesa, DRI3") << QStringList { "GLX", "DRI3", "Present" } << true;
        QTest::newRow("Mesa, DRI2 only") << QStringList { "GLX", "DRI2" } << true;
        QTest::newRow("NVIDIA") << QStringList { "GLX", "NV-GLX", "NV-CONTROL" } << true;
    }
    void x11OffersGpu()
    {
        QFETCH(QStringList, extensions);
        QFETCH(bool, gpu);
        QCOMPARE(SceneGraphChoice::x11OffersGpu(extensions), gpu);
    }
};

QTEST_GUILESS_MAIN(TestSceneGraphChoice)
#include "tst_SceneGraphChoice.moc"
