# The module's files in this folder, paths from qml/ (included by qml/CMakeLists.txt).
# The settings sheet.
list(APPEND orvix_qml_files
  settings/DeviceSettings.qml
  settings/SettingsCard.qml
  settings/SettingRow.qml
  settings/DeviceRow.qml
  settings/SwitchCard.qml
  settings/AvailabilityCard.qml
  settings/AudioCard.qml
  settings/KeypadTonesCard.qml
  settings/AutoMicLevelCard.qml
  settings/CallLogsCard.qml
  settings/DataCollectionCard.qml
  settings/InboundNumbersCard.qml
  settings/InboundNumberRow.qml
  settings/SettingsLogic.js
)
