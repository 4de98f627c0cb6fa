# The module's files in this folder, paths from qml/ (included by qml/CMakeLists.txt).
# The kit's base: the motion rules and the icon set.
list(APPEND orvix_qml_files
  kit/Motion.js
  kit/IconGlyphs.js
  kit/SvgData.js
  kit/Icon.qml
  kit/FocusRing.qml
  kit/ReadText.qml
  kit/ReadByText.qml
  kit/KeyActivation.js
  kit/FocusReturn.js
  kit/FocusReveal.js
  kit/KeyboardReveal.qml
  kit/FocusKeeper.qml
  kit/ScrollAnchorLogic.js
  kit/ScrollAnchor.qml
  kit/ScrollHold.qml
  kit/PointerRest.qml
  kit/PointerHold.qml
  kit/RowsGathering.qml
  kit/UnreadNote.qml
  kit/WaitCue.qml
  kit/InputGuard.qml
)
list(APPEND orvix_qml_sources
  kit/KeyWatch.cpp
  kit/KeyWatch.h
)
# Shared controls and read-outs of the kit, with the pure logic they are tested through.
list(APPEND orvix_qml_files
  kit/ActionButton.qml
  kit/ActionButtonLogic.js
  kit/VScrollBar.qml
  kit/PlainTextField.qml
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
# The kit's pickers and read-outs: presence, stat tile, calling number, AI agent, keypad, account.
list(APPEND orvix_qml_files
  kit/PresenceModes.js
  kit/StatusToggle.qml
  kit/StatTile.qml
  kit/CallingTokens.js
  kit/PhoneFormat.js
  kit/ServiceRows.js
  kit/DialRule.js
  kit/Initials.js
  kit/TokenPicker.qml
  kit/AgentRows.js
  kit/AgentPicker.qml
  kit/KeypadKeys.js
  kit/Keypad.qml
  kit/AccountLabels.js
  kit/AccountSwitcher.qml
)
