# The in-call transcript panel on the real transcript model: frame time with 10,000 lines, and
# memory and live items over a simulated hour-long call. Needs a display (xvfb-run -a).
add_executable(bench_incall_transcript bench_incall_transcript.cpp)
target_link_libraries(bench_incall_transcript PRIVATE orvix_call orvix_qml Qt6::Quick Qt6::QuickControls2)
