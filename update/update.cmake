# the update check and its rules, the verified download and the floor under its pace, the archive
# check, the per-user install (run off the window's thread), the marks a version on trial leaves
# for the installed launcher and the note the launcher leaves the client it starts
list(APPEND orvix_update_sources
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveCheck.cpp ${CMAKE_CURRENT_LIST_DIR}/ArchiveCheck.h
  ${CMAKE_CURRENT_LIST_DIR}/InstallJob.cpp ${CMAKE_CURRENT_LIST_DIR}/InstallJob.h
  ${CMAKE_CURRENT_LIST_DIR}/LauncherNote.cpp ${CMAKE_CURRENT_LIST_DIR}/LauncherNote.h
  ${CMAKE_CURRENT_LIST_DIR}/LinuxInstaller.cpp ${CMAKE_CURRENT_LIST_DIR}/LinuxInstaller.h
  ${CMAKE_CURRENT_LIST_DIR}/LinuxUpdater.cpp ${CMAKE_CURRENT_LIST_DIR}/LinuxUpdater.h
  ${CMAKE_CURRENT_LIST_DIR}/TransferFloor.cpp ${CMAKE_CURRENT_LIST_DIR}/TransferFloor.h
  ${CMAKE_CURRENT_LIST_DIR}/TrialMarks.cpp ${CMAKE_CURRENT_LIST_DIR}/TrialMarks.h
  ${CMAKE_CURRENT_LIST_DIR}/UpdateManifest.cpp ${CMAKE_CURRENT_LIST_DIR}/UpdateManifest.h
  ${CMAKE_CURRENT_LIST_DIR}/VerifiedDownload.cpp ${CMAKE_CURRENT_LIST_DIR}/VerifiedDownload.h
)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/LinuxUpdater.cpp PROPERTIES
  COMPILE_DEFINITIONS "ORVIX_APP_VERSION=\"${PROJECT_VERSION}\"")
# the archive is read here before tar unpacks it
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
list(APPEND orvix_update_libs ZLIB::ZLIB OpenSSL::Crypto)
