# The kit's pickers and read-outs: presence, stat tile, calling number, AI agent, keypad, account.
list(APPEND orvix_qml_files
  kit/PresenceModes.js
  kit/StatusToggle.qml
  kit/StatTile.qml
  kit/CallingTokens.js
  kit/TokenPicker.qml
  kit/AgentRows.js
  kit/AgentPicker.qml
  kit/KeypadKeys.js
  kit/Keypad.qml
  kit/AccountLabels.js
  kit/AccountSwitcher.qml
)
