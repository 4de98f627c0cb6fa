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
