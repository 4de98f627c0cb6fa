# The contacts page and its contact detail.
list(APPEND orvix_qml_files
  contacts/ContactsScreen.qml
  contacts/ContactsListPane.qml
  contacts/ContactRow.qml
  contacts/ContactDetail.qml
  contacts/ContactCallRow.qml
  contacts/ContactsLogic.js
)
