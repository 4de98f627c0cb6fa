# The in-call screen's end of call: banner, summary, disposition, wrap-up bar; the contact panel.
list(APPEND orvix_qml_files
  incall/CallEndedBanner.qml
  incall/CallSummaryCard.qml
  incall/DispositionCard.qml
  incall/WrapupBar.qml
  incall/WrapupSaveNote.qml
  incall/WrapupLogic.js
  incall/ContactPanel.qml
  incall/ContactLogic.js
)
