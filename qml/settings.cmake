# The settings sheet.
list(APPEND orvix_qml_files
  settings/DeviceSettings.qml
)
