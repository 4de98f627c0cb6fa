# The module's files in this folder, paths from qml/ (included by qml/CMakeLists.txt).
# The dialer screen: its state, layout and pane switcher.
list(APPEND orvix_qml_files
  dialer/DialerLogic.js
  dialer/PaneSwitcher.qml
  dialer/DialerScreen.qml
)
# The dialer screen's dial-pad column and the pre-call brief.
list(APPEND orvix_qml_files
  dialer/DialPadColumn.qml
  dialer/DialNumberField.qml
  dialer/NumberEntry.qml
  dialer/CallButton.qml
  dialer/ActionBar.qml
  dialer/DialPadLogic.js
  dialer/PreCallBrief.qml
  dialer/PreCallBriefLogic.js
)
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
# The dialer screen's call setup column, weekly statistics and daily chart.
list(APPEND orvix_qml_files
  dialer/CallSetupColumn.qml
  dialer/DialerFormat.js
  dialer/AnimatedFigure.qml
  dialer/WeeklyStatsLogic.js
  dialer/WeeklyStatsCard.qml
  dialer/ConnectRing.qml
  dialer/StatsFunnel.qml
  dialer/StatsOutcomes.qml
  dialer/StatsPill.qml
  dialer/DailyCallsLogic.js
  dialer/DailyCallsChart.qml
  dialer/DailyCallsFailure.qml
)
