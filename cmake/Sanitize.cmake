# ORVIX_SANITIZE=address | thread: builds everything with that sanitizer (local runs of the
# transport tests; CI builds without). Include from the root CMakeLists.txt after project().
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
