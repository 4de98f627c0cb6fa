# statistics: counting a generated year of calls, and 2000 rows
add_executable(bench_analytics bench_analytics.cpp)
target_link_libraries(bench_analytics PRIVATE orvix_records orvix_test_support Qt6::Test)
