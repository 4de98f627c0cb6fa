# ORVIX_SANITIZE=address | thread: builds everything with that sanitizer, for local runs of the
# WebRTC transport tests (CI builds without). Include from the root CMakeLists.txt after project().
#
# The system libraries (GLib, GStreamer, OpenSSL, Qt) are not instrumented; run the tests with
#   address: ASAN_OPTIONS=fast_unwind_on_malloc=0 LSAN_OPTIONS=suppressions=<source>/cmake/lsan.supp
#   thread:  TSAN_OPTIONS=ignore_noninstrumented_modules=1
# (the first hides OpenSSL's process-lifetime state, the second the libraries' own allocations,
# whose locking the sanitizer cannot see).
set(ORVIX_SANITIZE "" CACHE STRING "Sanitizer for the whole build: address, thread or empty")
set_property(CACHE ORVIX_SANITIZE PROPERTY STRINGS "" address thread)

if(ORVIX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
elseif(ORVIX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ORVIX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ORVIX_SANITIZE must be address, thread or empty, not '${ORVIX_SANITIZE}'")
endif()
