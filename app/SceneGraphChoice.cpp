// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "SceneGraphChoice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QRegularExpression>

namespace SceneGraphChoice {

Backend choose(const QString& askedFor, bool glAvailable, const QString& glRenderer)
{
    if (!askedFor.isEmpty())
        return Backend::Default; // Qt reads the variable itself
    if (!glAvailable)
        return Backend::Software;
    static const QRegularExpression software(
        QStringLiteral("\\b(llvmpipe|softpipe|swrast)\\b"), QRegularExpression::CaseInsensitiveOption);
    return software.match(glRenderer).hasMatch() ? Backend::Software : Backend::Default;
}

void apply()
{
    QString askedFor = qEnvironmentVariable("QT_QUICK_BACKEND");
    if (askedFor.isEmpty())
        askedFor = qEnvironmentVariable("QSG_RHI_BACKEND");
    bool glAvailable = false;
    QString renderer;
    if (askedFor.isEmpty()) {
        QOpenGLContext context;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (context.create() && surface.isValid() && context.makeCurrent(&surface)) {
            glAvailable = true;
            renderer = QString::fromLatin1(
                reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
            context.doneCurrent();
        }
    }
    if (choose(askedFor, glAvailable, renderer) == Backend::Software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qInfo().noquote() << "[App] scene graph: software, as OpenGL"
                          << (glAvailable ? QStringLiteral("renders on the CPU (%1)").arg(renderer)
                                          : QStringLiteral("is unavailable"));
    } else if (!askedFor.isEmpty()) {
        qInfo().noquote() << "[App] scene graph: as asked for," << askedFor;
    } else {
        qInfo().noquote() << "[App] scene graph: OpenGL on" << renderer;
    }
}

} // namespace SceneGraphChoice
