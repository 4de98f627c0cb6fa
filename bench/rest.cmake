# Frames drawn and CPU of the real window at rest on each page, light and dark, driven like the
# e2e tests (tests/e2e). A configured wrapper: scripts/bench runs bench/bench_*.
configure_file(${CMAKE_CURRENT_LIST_DIR}/../tests/e2e/bench_rest.sh.in
  ${CMAKE_CURRENT_BINARY_DIR}/bench_rest @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
