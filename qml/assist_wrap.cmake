# The disposition picker and the stored prospect's block.
list(APPEND orvix_qml_files
  incall/DispositionPicker.qml
  incall/DispositionLogic.js
  incall/ProspectBlock.qml
  incall/ProspectLogic.js
)
