# The call history's detail pane and contact card.
list(APPEND orvix_qml_files
  history/CallDetailLogic.js
  history/CallInfoCard.qml
  history/CallTranscriptCard.qml
  history/CallDetailPane.qml
  history/CallContactCard.qml
)
