// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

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

/// Probes OpenGL, applies the choice and logs it. Call after the application object exists and
/// before any Qt Quick window is created.
void apply();

} // namespace SceneGraphChoice
