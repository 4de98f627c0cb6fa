# Stand-ins for the client in update packages: each reports the version it was built as; the
# 1.5.7 variants fail the start-up check, exit before they are up (alone, or leaving a child),
# never say so, crash after, or lose their binary once checked.
# The stand-in compiles once; each program adds a line of its own naming its version and mode.
set(update_standins)
add_library(update_standin_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateStandIn.cpp)
target_link_libraries(update_standin_main PRIVATE orvix_update)
set_target_properties(update_standin_main PROPERTIES AUTOMOC OFF)
function(update_standin target version mode)
  set(identity ${CMAKE_CURRENT_BINARY_DIR}/${target}_identity.cpp)
  file(CONFIGURE OUTPUT ${identity} CONTENT
       "extern const char* const standinVersion = \"${version}\";\nextern const int standinMode = ${mode};\n")
  add_executable(${target} ${identity} $<TARGET_OBJECTS:update_standin_main>)
  target_link_libraries(${target} PRIVATE orvix_update)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/standin)
  set(update_standins ${update_standins} ${target} PARENT_SCOPE)
endfunction()
update_standin(update_standin_156 1.5.6 0)
update_standin(update_standin_157 1.5.7 0)
update_standin(update_standin_157_fails_check 1.5.7 1)
update_standin(update_standin_157_exits 1.5.7 2)
update_standin(update_standin_157_silent 1.5.7 3)
update_standin(update_standin_157_crashes 1.5.7 4)
update_standin(update_standin_157_leaves_a_child 1.5.7 5)
update_standin(update_standin_157_loses_its_binary 1.5.7 6)
set(update_standin_dir ${CMAKE_CURRENT_BINARY_DIR}/standin)

orvix_add_test(tst_UpdateCheck SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateCheck.cpp LIBS orvix_update)
orvix_add_test(tst_UpdateDownload SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateDownload.cpp LIBS orvix_update)
find_package(ZLIB REQUIRED)
orvix_add_test(tst_UpdateInstaller SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateInstaller.cpp LIBS orvix_update ZLIB::ZLIB)
orvix_add_test(tst_UpdateLauncher SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateLauncher.cpp LIBS orvix_update)
orvix_add_test(tst_UpdateLauncherRecovery SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateLauncherRecovery.cpp)
orvix_add_test(tst_UpdateEndToEnd SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateEndToEnd.cpp LIBS orvix_update)
# They wait out the launcher's own limit for "up", and its grace for a version deaf to TERM: they
# mostly wait, so they do it beside the others. The end-to-end test starts whole clients dozens of
# times, which on a starved machine takes several times its two minutes alone.
set_tests_properties(tst_UpdateLauncher tst_UpdateLauncherRecovery tst_UpdateEndToEnd
  PROPERTIES TIMEOUT 450 LABELS waits COST 100)
set_tests_properties(tst_UpdateEndToEnd PROPERTIES TIMEOUT 900)
# The installer runs tar and its checks below the agent's work (niceness 10): on two cores kept
# busy it took 220-300 s and more, against under a minute alone.
set_tests_properties(tst_UpdateInstaller PROPERTIES TIMEOUT 900)
# The running 1.5.6 client in the end-to-end test: it installs the offered update and quits on "up".
add_executable(update_client_156 ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateClient.cpp)
target_link_libraries(update_client_156 PRIVATE orvix_update)
set_target_properties(update_client_156 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/standin)
list(APPEND update_standins update_client_156)
orvix_add_test(tst_UpdateRestart SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateRestart.cpp LIBS orvix_core)
# The install beside the window's work: in a program of its own, as it links the notification
# client to ring a call meanwhile.
orvix_add_test(tst_UpdateInstallWhileWorking SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateInstallWhileWorking.cpp
  LIBS orvix_update orvix_incoming ALONE)
foreach(t tst_UpdateInstaller tst_UpdateEndToEnd tst_UpdateInstallWhileWorking)
  orvix_test_target(${t} program)
  add_dependencies(${program} ${update_standins})
  target_compile_definitions(${program} PRIVATE ORVIX_STANDIN_DIR="${update_standin_dir}")
endforeach()

# The client's own start-up check, as the installer runs it on a new version.
orvix_add_test(tst_UpdateSelfCheck SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_UpdateSelfCheck.cpp)
orvix_test_target(tst_UpdateSelfCheck program)
add_dependencies(${program} orvix-dialer)
target_compile_definitions(${program} PRIVATE ORVIX_CLIENT="$<TARGET_FILE:orvix-dialer>")
