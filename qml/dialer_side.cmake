# The dialer screen's recent-calls panel and Live Copilot card.
list(APPEND orvix_qml_files
  dialer/RecentCallsPanel.qml
  dialer/RecentCallsTab.qml
  dialer/RecentCallRow.qml
  dialer/RecentCallsLogic.js
  dialer/CopilotCard.qml
  dialer/CopilotAgentPill.qml
  dialer/CopilotTips.qml
  dialer/CopilotCardLogic.js
)
