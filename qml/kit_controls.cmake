# Shared controls and read-outs of the kit, with the pure logic they are tested through.
list(APPEND orvix_qml_files
  kit/ActionButton.qml
  kit/ActionButtonLogic.js
  kit/VScrollBar.qml
  kit/LoadingBar.qml
  kit/SpotlightOverlay.qml
  kit/NetworkIndicator.qml
  kit/NetworkLogic.js
  kit/BandwidthMeter.qml
  kit/TrafficFormat.js
  kit/NoiseToggle.qml
  kit/NoiseToggleLogic.js
  kit/LanguagePicker.qml
  kit/LanguageLogic.js
)
