# the notification stream: live again after a gateway restart; memory over 10,000 notifications
add_executable(bench_incoming_stream bench_incoming_stream.cpp)
target_link_libraries(bench_incoming_stream PRIVATE orvix_incoming orvix_test_support Qt6::Test)
