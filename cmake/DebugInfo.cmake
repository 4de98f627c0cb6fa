# How much debug information the build carries, and which linker puts it together. Include from the
# root CMakeLists.txt after project().
#
# ORVIX_DEBUG_INFO: "lines" (the default: -g1, file and line in backtraces, sanitizer reports and
# profiles), "full" (-g, for a debugger; scripts/bench builds so) or "none". The build links about a
# hundred test programs: full debug information costs a third of the compile time and most of the
# link time. The generated code is the same either way.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(orvix_debug_info_default full)
else()
  set(orvix_debug_info_default lines)
endif()
set(ORVIX_DEBUG_INFO ${orvix_debug_info_default} CACHE STRING "Debug information: lines, full or none")
set_property(CACHE ORVIX_DEBUG_INFO PROPERTY STRINGS lines full none)
if(ORVIX_DEBUG_INFO STREQUAL "lines")
  add_compile_options(-g1)
elseif(ORVIX_DEBUG_INFO STREQUAL "none")
  add_compile_options(-g0)
elseif(NOT ORVIX_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "ORVIX_DEBUG_INFO must be lines, full or none, not '${ORVIX_DEBUG_INFO}'")
endif()

# gold (part of binutils) links the big static libraries several times faster than the default.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" ORVIX_HAVE_GOLD)
if(ORVIX_HAVE_GOLD)
  add_link_options(-fuse-ld=gold)
endif()
