# inbound calls: notification to ringing with the ringtone through the sandbox's gateway, and
# memory over 10,000 notifications
add_executable(bench_incoming_service bench_incoming_service.cpp PrivatePulse.cpp)
target_link_libraries(bench_incoming_service PRIVATE orvix_incoming orvix_test_support Qt6::Test)
