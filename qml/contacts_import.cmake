# The contact import from a CSV file.
list(APPEND orvix_qml_files
  contacts/ContactImport.qml
  contacts/ContactImportButton.qml
  contacts/ContactImportLogic.js
)
