# The module's files in this folder, paths from qml/ (included by qml/CMakeLists.txt).
# The application shell's frame: the window's layers, the page host and its cards, the sign-out
# confirmation, the answered-elsewhere toast and where the keyboard goes around a call.
list(APPEND orvix_qml_files
  shell/ShellLogic.js
  shell/AmbientBackground.qml
  shell/ShellFrame.qml
  shell/ShellRow.qml
  shell/PageHost.qml
  shell/PageSlot.qml
  shell/ShellCard.qml
  shell/CardButton.qml
  shell/AccessCard.qml
  shell/FeaturesCard.qml
  shell/OfflineCard.qml
  shell/SignOutConfirm.qml
  shell/TakenToast.qml
  shell/CallKeyboard.qml
)
# The shell's navigation: the header bar, the sidebar with its status strip, and the drawer.
list(APPEND orvix_qml_files
  shell/NavLogic.js
  shell/HeaderButton.qml
  shell/HeaderBar.qml
  shell/NavRow.qml
  shell/Sidebar.qml
  shell/StatusStrip.qml
  shell/NavDrawer.qml
)
# The shell's overlays: the incoming-call sheet, the update banner, the notice strip with the
# unread-writes and failed-switch notices, and the system-check flyout.
list(APPEND orvix_qml_files
  shell/IncomingOverlayLogic.js
  shell/IncomingOverlay.qml
  shell/UpdateBannerLogic.js
  shell/UpdateBanner.qml
  shell/ShellNotice.qml
  shell/StripStack.qml
  shell/UnreadWritesNotice.qml
  shell/AccountSwitchNotice.qml
  shell/HangUpNotice.qml
  shell/SystemCheckLogic.js
  shell/SystemCheckDot.qml
  shell/SystemCheckFlyout.qml
)
# The first-run tour and its cards.
list(APPEND orvix_qml_files
  shell/TourLogic.js
  shell/TourButton.qml
  shell/TourOverlay.qml
  shell/TourCardKeys.qml
  shell/TourScrim.qml
  shell/TourWelcomeCard.qml
  shell/TourPopover.qml
)
