# Statistics: the counting under three time zones (one with daylight saving), the fetch against
# the sandbox.
orvix_add_test(tst_AnalyticsComputation SOURCES tst_AnalyticsComputation.cpp LIBS orvix_records
  ENV TZ=Asia/Kolkata LANG=C.UTF-8)
foreach(zone America/New_York UTC)
  string(REPLACE "/" "_" suffix ${zone})
  orvix_test_command(tst_AnalyticsComputation command)
  add_test(NAME tst_AnalyticsComputation_${suffix} COMMAND ${command})
  set_tests_properties(tst_AnalyticsComputation_${suffix} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=${zone};LANG=C.UTF-8" TIMEOUT 180)
endforeach()
orvix_add_test(tst_AnalyticsFetch SOURCES tst_AnalyticsFetch.cpp LIBS orvix_records
  ENV TZ=Asia/Kolkata LANG=C.UTF-8)
