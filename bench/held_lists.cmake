# The lists a resting pointer holds: time to show a page and a list given anew.
if(BUILD_TESTING)
  find_package(Qt6 REQUIRED COMPONENTS QuickTest)
  add_executable(bench_held_lists bench_held_lists.cpp)
  set_target_properties(bench_held_lists PROPERTIES AUTOMOC ON)
  target_compile_definitions(bench_held_lists PRIVATE QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/qml")
  target_link_libraries(bench_held_lists PRIVATE orvix_qml orvix_qml_fakes Qt6::QuickTest Qt6::Quick
    Qt6::QuickControls2)
endif()
