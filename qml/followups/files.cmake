# The module's files in this folder, paths from qml/ (included by qml/CMakeLists.txt).
# The follow-ups page.
list(APPEND orvix_qml_files
  followups/FollowUpsLogic.js
  followups/FollowUpRow.qml
  followups/FollowUpGroup.qml
  followups/FollowUpsScreen.qml
)
