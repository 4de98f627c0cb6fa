# The module's files in this folder, paths from qml/ (included by qml/CMakeLists.txt).
# The contacts page and its contact detail.
list(APPEND orvix_qml_files
  contacts/ContactsScreen.qml
  contacts/ContactsListPane.qml
  contacts/ContactRow.qml
  contacts/ContactDetail.qml
  contacts/ContactCallRow.qml
  contacts/ContactsLogic.js
)
# The contact import from a CSV file.
list(APPEND orvix_qml_files
  contacts/ContactImport.qml
  contacts/ContactImportButton.qml
  contacts/ContactImportLogic.js
)
