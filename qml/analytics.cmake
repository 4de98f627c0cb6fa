# The report pages' shared frame and formats, the analytics page, its outcome breakdowns and
# the catalogue export.
list(APPEND orvix_qml_files
  analytics/PageFrame.qml
  analytics/PageFormat.js
  analytics/AnalyticsLogic.js
  analytics/AnalyticsScreen.qml
  analytics/AnalyticsRangeBar.qml
  analytics/VolumeChart.qml
  analytics/OutcomeBars.qml
  analytics/OutcomeBreakdown.qml
)
