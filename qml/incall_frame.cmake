# The in-call screen's frame and header.
list(APPEND orvix_qml_files
  incall/InCallView.qml
  incall/InCallLogic.js
  incall/CallHeaderCard.qml
  incall/QueueBadge.qml
)
