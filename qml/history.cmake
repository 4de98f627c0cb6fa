# The call history page.
list(APPEND orvix_qml_files
  history/HistoryScreen.qml
  history/HistoryCallRow.qml
  history/HistoryLogic.js
)
