# The in-call screen's call bars, the add-to-call dialog and the conference toast.
list(APPEND orvix_qml_files
  incall/CallBar.qml
  incall/SimpleCallBar.qml
  incall/CallPill.qml
  incall/MergeDialog.qml
  incall/ConferenceToast.qml
  incall/ConferenceToastLogic.js
)
