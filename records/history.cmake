# The call history: the merged list, its list model, contact names and the detail of one call.
list(APPEND orvix_records_sources
  HistoryRows.cpp HistoryRows.h
  HistoryCallsModel.cpp HistoryCallsModel.h
  HistoryIncompleteModel.cpp HistoryIncompleteModel.h
  HistoryMerge.cpp HistoryMerge.h
  HistoryNameCache.cpp HistoryNameCache.h
  HistoryDetail.cpp HistoryDetail.h
  HistoryNumberCalls.cpp HistoryNumberCalls.h
  HistoryService.cpp HistoryService.h
)
