// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "SceneGraphChoice.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <xcb/xcb.h>

namespace SceneGraphChoice {

Backend choose(const QString& askedFor, bool glAvailable, const QString& glRenderer)
{
    if (!askedFor.isEmpty())
        return Backend::Default; // Qt reads the variable itself
    // Has to come before the name is matched: without a context the name is empty, matches no
    // rasteriser and would leave OpenGL chosen.
    if (!glAvailable)
        return Backend::Software;
    // Matched as a whole word anywhere in the name, since a renderer may add details, as in
    // "llvmpipe (256 bits)".
    static const QRegularExpression software(
        QStringLiteral("\\b(llvmpipe|softpipe|swrast)\\b"), QRegularExpression::CaseInsensitiveOption);
    return software.match(glRenderer).hasMatch() ? Backend::Software : Backend::Default;
}

namespace {
// The extensions that let an X client reach a GPU: Mesa's DRI3 and DRI2, NVIDIA's own GLX.
constexpr const char* kGpuExtensions[] = { "DRI3", "DRI2", "NV-GLX" };
} // namespace

bool x11OffersGpu(const QStringList& extensions)
{
    return std::any_of(std::begin(kGpuExtensions), std::end(kGpuExtensions),
        [&](const char* name) { return extensions.contains(QLatin1String(name)); });
}

namespace {

// Which of those extensions the X server has (asked in one round trip); nullopt off X11.
std::optional<QStringList> x11Extensions()
{
    // Null before the application object exists or on another platform than X11. The nullopt that
    // follows means "not known", which apply() keeps apart from a list with no extension in it.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    xcb_query_extension_cookie_t cookies[std::size(kGpuExtensions)];
    // All requests go out before the first reply is waited for; joining the two loops would cost a
    // round trip per name.
    for (size_t i = 0; i < std::size(kGpuExtensions); ++i)
        cookies[i] = xcb_query_extension(connection, uint16_t(qstrlen(kGpuExtensions[i])), kGpuExtensions[i]);
    QStringList present;
    for (size_t i = 0; i < std::size(kGpuExtensions); ++i) {
        // A failed query gives null and counts as absent. The reply is allocated by xcb and is the
        // caller's to free.
        if (auto* reply = xcb_query_extension_reply(connection, cookies[i], nullptr)) {
            if (reply->present)
                present << QLatin1String(kGpuExtensions[i]);
            std::free(reply);
        }
    }
    return present;
}

} // namespace

void apply()
{
    QString askedFor = qEnvironmentVariable("QT_QUICK_BACKEND");
    if (askedFor.isEmpty())
        askedFor = qEnvironmentVariable("QSG_RHI_BACKEND");
    if (!askedFor.isEmpty()) {
        qInfo().noquote() << "[App] scene graph: as asked for," << askedFor;
        return; // Qt reads the variable itself
    }
    const std::optional<QStringList> extensions = x11Extensions();
    // An empty list settles on software without loading OpenGL; nullopt goes on to the probe
    // below.
    if (extensions && !x11OffersGpu(*extensions)) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qInfo("[App] scene graph: software, as the display offers no GPU (no DRI)");
        return;
    }
    bool glAvailable = false;
    QString renderer;
    QOpenGLContext context;
    QOffscreenSurface surface;
    // The surface takes the context's format so that the two are compatible when made current.
    surface.setFormat(context.format());
    surface.create();
    // If any of these steps fails, `glAvailable` stays false and choose() picks software.
    if (context.create() && surface.isValid() && context.makeCurrent(&surface)) {
        glAvailable = true;
        // Read and copied while the context is current, as glGetString() needs one; doneCurrent()
        // must stay after it.
        renderer = QString::fromLatin1(
            reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
        context.doneCurrent();
    }
    // `askedFor` is empty by now, so the probe alone decides.
    if (choose(askedFor, glAvailable, renderer) == Backend::Software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qInfo().noquote() << "[App] scene graph: software, as OpenGL"
                          << (glAvailable ? QStringLiteral("renders on the CPU (%1)").arg(renderer)
                                          : QStringLiteral("is unavailable"));
    } else {
        qInfo().noquote() << "[App] scene graph: OpenGL on" << renderer;
    }
}

} // namespace SceneGraphChoice
