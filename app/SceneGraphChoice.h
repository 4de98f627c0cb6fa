// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QStringList>

/// Picks the Qt Quick scene graph for this machine before the first window exists. On a software
/// rasteriser (Mesa's llvmpipe, softpipe, swrast) or without OpenGL, the OpenGL scene graph
/// redraws the whole window every frame on the CPU, while the software scene graph redraws only
/// what changed; with a real GPU OpenGL stays. QT_QUICK_BACKEND or QSG_RHI_BACKEND set by the
/// agent always wins.
namespace SceneGraphChoice {

enum class Backend { Default, Software };

/// The choice for a backend asked for in the environment (empty when none), the OpenGL
/// renderer's name and whether an OpenGL context could be made at all.
Backend choose(const QString& askedFor, bool glAvailable, const QString& glRenderer);

/// Whether an X server with these extensions can give a client GPU rendering at all: Mesa
/// needs DRI2 or DRI3 for it, NVIDIA's driver brings its own NV-GLX. Without any, OpenGL draws
/// on the CPU, which is known without loading it (making a context costs ~150 ms of start-up).
bool x11OffersGpu(const QStringList& extensions);

/// Probes OpenGL where the display may offer a GPU, applies the choice and logs it. Call after the
/// application object exists and before any Qt Quick window is created.
void apply();

} // namespace SceneGraphChoice
