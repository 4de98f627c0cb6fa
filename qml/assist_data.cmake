# The data-collection board: its zones and field kinds.
list(APPEND orvix_qml_files
  incall/DataCollectionPanel.qml
  incall/DataPanelHeader.qml
  incall/ZoneHeader.qml
  incall/OptionChip.qml
  incall/ConfirmZone.qml
  incall/NeedsYouZone.qml
  incall/DoneZone.qml
  incall/DataFieldLogic.js
)
