# the update's download and verification, next to curl + sha256sum of the same file
add_executable(bench_update bench_update.cpp)
target_link_libraries(bench_update PRIVATE orvix_update orvix_test_support Qt6::Test)
