# The module's files in this folder, paths from qml/ (included by qml/CMakeLists.txt).
# The report pages' shared frame and formats, the analytics page, its outcome breakdowns and
# the catalogue export.
list(APPEND orvix_qml_files
  analytics/PageFrame.qml
  analytics/PageFormat.js
  analytics/PageLink.qml
  analytics/AnalyticsLogic.js
  analytics/AnalyticsScreen.qml
  analytics/AnalyticsRangeBar.qml
  analytics/VolumeChart.qml
  analytics/OutcomeBars.qml
  analytics/OutcomeBreakdown.qml
)
# The call summary and transfers pages.
list(APPEND orvix_qml_files
  analytics/TotalsLogic.js
  analytics/TotalsRefresh.qml
  analytics/TotalsError.qml
  analytics/SummaryScreen.qml
  analytics/TransfersScreen.qml
)
