# Call statistics: the fetch of a window's calls and the counting into totals, buckets and tallies.
list(APPEND orvix_records_sources
  AnalyticsComputation.cpp AnalyticsComputation.h
  AnalyticsFetch.cpp AnalyticsFetch.h
  AnalyticsService.cpp AnalyticsService.h
)
