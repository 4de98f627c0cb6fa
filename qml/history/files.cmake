# The module's files in this folder, paths from qml/ (included by qml/CMakeLists.txt).
# The call history page.
list(APPEND orvix_qml_files
  history/HistoryScreen.qml
  history/HistoryRows.qml
  history/HistoryCallRow.qml
  history/CallsShortBanner.qml
  history/HistoryLogic.js
)
# The call history's detail pane and contact card.
list(APPEND orvix_qml_files
  history/CallDetailLogic.js
  history/CallInfoCard.qml
  history/CallTranscriptCard.qml
  history/CallDetailPane.qml
  history/CallContactCard.qml
)
