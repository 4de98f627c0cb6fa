# The call summary, transfers and follow-ups pages.
list(APPEND orvix_qml_files
  analytics/TotalsLogic.js
  analytics/TotalsRefresh.qml
  analytics/TotalsError.qml
  analytics/SummaryScreen.qml
  analytics/TransfersScreen.qml
  followups/FollowUpsLogic.js
  followups/FollowUpRow.qml
  followups/FollowUpGroup.qml
  followups/FollowUpsScreen.qml
)
