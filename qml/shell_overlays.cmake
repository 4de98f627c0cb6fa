# The shell's overlays: the incoming-call sheet, the update banner and the system-check flyout.
list(APPEND orvix_qml_files
  shell/IncomingOverlayLogic.js
  shell/IncomingOverlay.qml
  shell/UpdateBannerLogic.js
  shell/UpdateBanner.qml
  shell/SystemCheckLogic.js
  shell/SystemCheckDot.qml
  shell/SystemCheckFlyout.qml
)
