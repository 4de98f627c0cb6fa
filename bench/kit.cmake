# The UI kit: time and memory to instantiate each kit component 100 times.
add_executable(bench_kit bench_kit.cpp)
target_link_libraries(bench_kit PRIVATE orvix_qml Qt6::Quick Qt6::QuickControls2)
if(BUILD_TESTING)
  # The service fakes under their context names, for the components that read them.
  target_link_libraries(bench_kit PRIVATE orvix_qml_fakes)
  target_compile_definitions(bench_kit PRIVATE ORVIX_BENCH_FAKES)
endif()
