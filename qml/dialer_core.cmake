# The dialer screen: its state, layout and pane switcher.
list(APPEND orvix_qml_files
  dialer/DialerLogic.js
  dialer/PaneSwitcher.qml
  dialer/DialerScreen.qml
)
