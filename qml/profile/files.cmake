# The module's files in this folder, paths from qml/ (included by qml/CMakeLists.txt).
# The profile page and its version card.
list(APPEND orvix_qml_files
  profile/ProfileScreen.qml
  profile/ProfileIdentity.qml
  profile/ProfileSection.qml
  profile/ProfileDetailRow.qml
  profile/ProfileLogic.js
  profile/VersionCard.qml
  profile/VersionCardButton.qml
  profile/UpdateCardLogic.js
)
