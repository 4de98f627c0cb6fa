# The in-call screen's frame and header, with stand-ins for the call-assist and wrap-up panels.
list(APPEND orvix_qml_files
  incall/InCallView.qml
  incall/InCallLogic.js
  incall/CallHeaderCard.qml
  incall/QueueBadge.qml
  incall/DataCollectionPanel.qml
  incall/AssistPanel.qml
  incall/DispositionPicker.qml
)
