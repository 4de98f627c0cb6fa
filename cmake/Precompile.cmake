# Precompiled headers: the Qt headers nearly every source includes are parsed once per target
# instead of once per file (parsing them is most of a typical file's compile time here).

# What the libraries' sources include most.
set(ORVIX_PCH_LIBRARY
  <QObject> <QString> <QStringList> <QByteArray> <QVariant> <QList> <QHash> <QSet> <QPointer>
  <QJsonArray> <QJsonDocument> <QJsonObject> <QTimer> <QDateTime> <QUrl> <QDebug>
  <QNetworkAccessManager> <QNetworkReply>
  <algorithm> <functional> <memory> <vector>)
# ... and the tests' (Qt Test among them), with the tests' wait ceiling (TestWaits.h, which makes
# it the QTRY_* macros' default) and their registration (TestMain.h, which turns Qt Test's main
# macros into it) after Qt Test.
set(ORVIX_PCH_TEST ${ORVIX_PCH_LIBRARY} <QTest> <QSignalSpy> <QCoreApplication> <QTemporaryDir>
  <QDir> <QFile> ${PROJECT_SOURCE_DIR}/tests/support/TestWaits.h
  ${PROJECT_SOURCE_DIR}/tests/support/TestMain.h)
# What qmlcachegen's compiled QML includes: one file per QML file, all of them small.
set(ORVIX_PCH_QMLCACHE
  <QtQml/qqmlprivate.h> <QtQml/qqmlengine.h> <QtQml/qqmlcontext.h> <QtQml/qqmlcomponent.h>
  <QtQml/qjsvalue.h> <QtQml/qjsprimitivevalue.h> <QtQml/qjsengine.h>
  <QtCore/qvariant.h> <QtCore/qstringlist.h> <QtCore/qobject.h> <QtCore/qdatetime.h>
  <QtCore/qurl.h> <QtCore/qstring.h> <QtCore/qrandom.h> <QtCore/qalgorithms.h>
  <cmath> <limits> <type_traits>)

# One precompiled set serves the libraries (orvix_pch, made once): GCC takes a header precompiled
# without a macro a source defines, so the set is made with the Qt modules every library has.
# A library built with other flags that matter (SEPARATE, e.g. GLib's threading macro) makes its own.
function(orvix_library_pch)
  if(TARGET orvix_pch)
    return()
  endif()
  set(anchor ${CMAKE_BINARY_DIR}/orvix_pch.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "")
  endif()
  # The anchor is empty: nothing for moc to scan.
  set_source_files_properties(${anchor} PROPERTIES SKIP_AUTOGEN ON)
  add_library(orvix_pch OBJECT ${anchor})
  target_link_libraries(orvix_pch PRIVATE Qt6::Core Qt6::Network Qt6::Gui Qt6::Widgets Qt6::Qml)
  target_precompile_headers(orvix_pch PRIVATE ${ORVIX_PCH_LIBRARY})
endfunction()

# orvix_precompile_library(<target> [SEPARATE] [SKIP <regex>]): the library's sources, except those
# whose path matches the regex (sources that include GLib or the echo canceller's headers first,
# which clash with Qt's keyword macros), start from the precompiled headers.
function(orvix_precompile_library target)
  cmake_parse_arguments(P "SEPARATE" "SKIP" "" ${ARGN})
  if(P_SEPARATE)
    target_precompile_headers(${target} PRIVATE ${ORVIX_PCH_LIBRARY})
  else()
    orvix_library_pch()
    target_precompile_headers(${target} REUSE_FROM orvix_pch)
  endif()
  if(P_SKIP)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    list(FILTER sources INCLUDE REGEX "${P_SKIP}")
    list(TRANSFORM sources PREPEND "${dir}/" REGEX "^[^/]")
    if(sources)
      set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
endfunction()

# Qt Test names each test's build and source directory in macros its headers test, with a value per
# directory; orvix_test_directories() makes them name the tests' root instead, so that every test
# program can share one set of precompiled headers. A test finds its data files by the source
# directory's absolute path (ORVIX_SOURCE_DIR), not QFINDTESTDATA.
function(orvix_test_directories)
  get_target_property(defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
  list(FILTER defs EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
  list(APPEND defs "QT_TESTCASE_BUILDDIR=\"${PROJECT_BINARY_DIR}/tests\""
    "QT_TESTCASE_SOURCEDIR=\"${PROJECT_SOURCE_DIR}/tests\"")
  set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${defs}")
endfunction()

# orvix_precompile_test(<target>): the first test program precompiles the tests' headers and every
# other reuses them.
function(orvix_precompile_test target)
  # A test's own moc output is included by its source, so the generated mocs_compilation.cpp is
  # nearly always empty: loading the headers into it would cost more than the file itself.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  get_property(anchor GLOBAL PROPERTY ORVIX_TEST_PCH)
  if(anchor)
    target_precompile_headers(${target} REUSE_FROM ${anchor})
  else()
    target_precompile_headers(${target} PRIVATE ${ORVIX_PCH_TEST})
    set_property(GLOBAL PROPERTY ORVIX_TEST_PCH ${target})
  endif()
endfunction()
