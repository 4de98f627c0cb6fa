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
  dialer/DailyCallsLogic.js
  dialer/DailyCallsChart.qml
)
