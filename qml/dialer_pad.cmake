# The dialer screen's dial-pad column and the pre-call brief.
list(APPEND orvix_qml_files
  dialer/DialPadColumn.qml
  dialer/DialNumberField.qml
  dialer/NumberEntry.qml
  dialer/CallButton.qml
  dialer/ActionBar.qml
  dialer/DialPadLogic.js
  dialer/PreCallBrief.qml
  dialer/PreCallBriefLogic.js
)
