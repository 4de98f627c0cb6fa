# The history page over 50,000 calls: opening it sorted, and toggling its filter.
if(BUILD_TESTING)
  add_executable(bench_history_page bench_history_page.cpp)
  target_link_libraries(bench_history_page PRIVATE orvix_qml orvix_qml_fakes orvix_records Qt6::Quick Qt6::QuickControls2)
  target_compile_definitions(bench_history_page PRIVATE ORVIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
# The contacts list paging through 12,000 contacts from the sandbox: position kept, frame cost.
if(BUILD_TESTING)
  add_executable(bench_contacts_paging bench_contacts_paging.cpp)
  target_link_libraries(bench_contacts_paging PRIVATE orvix_qml orvix_qml_fakes orvix_records orvix_test_support
    Qt6::Quick Qt6::QuickControls2 Qt6::Test)
  target_compile_definitions(bench_contacts_paging PRIVATE ORVIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
