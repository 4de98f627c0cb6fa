# Memory, threads, descriptors and window items across 50 calls in one process, and CPU and frame
# times of a call held on each media path, driven like the e2e tests (tests/e2e).
configure_file(${CMAKE_CURRENT_LIST_DIR}/../tests/e2e/bench_agent_day.sh.in
  ${CMAKE_CURRENT_BINARY_DIR}/bench_agent_day @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
