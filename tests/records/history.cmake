# the call history against the sandbox's generated calls
orvix_add_test(tst_HistoryList SOURCES tst_HistoryList.cpp LIBS orvix_records)
orvix_add_test(tst_HistoryDetail SOURCES tst_HistoryDetail.cpp LIBS orvix_records)
orvix_add_test(tst_HistoryNumberCalls SOURCES tst_HistoryNumberCalls.cpp LIBS orvix_records)
orvix_add_test(tst_HistoryIncompleteModel SOURCES tst_HistoryIncompleteModel.cpp LIBS orvix_records)
# each account's local calls, written by calls placed, answered and missed under several accounts
orvix_add_test(tst_HistoryAccounts SOURCES tst_HistoryAccounts.cpp LIBS orvix_records orvix_incoming
  ENV LANG=C.UTF-8 ORVIX_WEBRTC=0)
