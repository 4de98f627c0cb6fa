# the detail of one call when its fetch fails
orvix_add_test(tst_HistoryDetailError SOURCES tst_HistoryDetailError.cpp LIBS orvix_records)
