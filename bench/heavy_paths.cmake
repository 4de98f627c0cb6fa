# The client's memory and its window's thread while an update feed and an update download come at
# full speed and without end, driven like the e2e tests (tests/e2e). A configured wrapper:
# scripts/bench runs bench/bench_*.
configure_file(${CMAKE_CURRENT_LIST_DIR}/../tests/e2e/bench_heavy_paths.sh.in
  ${CMAKE_CURRENT_BINARY_DIR}/bench_heavy_paths @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
