# The application shell's frame: the window's layers, the page host and its cards, the sign-out
# confirmation and the answered-elsewhere toast.
list(APPEND orvix_qml_files
  shell/ShellLogic.js
  shell/AmbientBackground.qml
  shell/ShellRow.qml
  shell/PageHost.qml
  shell/PageSlot.qml
  shell/ShellCard.qml
  shell/AccessCard.qml
  shell/OfflineCard.qml
  shell/SignOutConfirm.qml
  shell/TakenToast.qml
)
