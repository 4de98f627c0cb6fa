# the call history at the generated year of 50,000 calls: rebuild per page, number lookup, and a
# list view bound to the history model
find_package(Qt6 REQUIRED COMPONENTS Test Quick Qml)
add_executable(bench_history bench_history.cpp)
target_link_libraries(bench_history PRIVATE orvix_records orvix_test_support Qt6::Test Qt6::Quick Qt6::Qml)
