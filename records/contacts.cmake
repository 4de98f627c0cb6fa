# The contacts screen's list model.
list(APPEND orvix_records_sources
  ContactsModel.cpp ContactsModel.h
)
