// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>
#include <QTest>

/// A test program holds one test class or a few of its directory's, compiled together (compiling
/// them once as one unit is about half the work of compiling each on its own). Each class
/// registers under its source file's name ("tst_Store"); "<program> <name> [Qt Test arguments]"
/// runs it, and a program of one class needs no name. Qt Test's main macros and ours register
/// their class instead of defining main(); TestMainEntry.cpp holds the main().
namespace TestMain {
using Run = int (*)(int argc, char** argv);
bool add(const char* sourceFile, Run run);
/// Picks the test by argv[1] and runs it with the rest, under its own name as argv[0].
int run(int argc, char** argv);
/// The running test's name.
QString name();
/// What starts this program again on the running test with the given Qt Test arguments.
QStringList childArguments(const QStringList& testArguments);
} // namespace TestMain

#define ORVIX_REGISTER_TEST(TestObject)                                                                       \
    static const bool orvixRegistered_##TestObject = TestMain::add(__FILE__, orvixRun_##TestObject);

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                   \
    static int orvixRun_##TestObject(int argc, char* argv[])                                                 \
    {                                                                                                        \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                   \
        __VA_ARGS__                                                                                          \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }                                                                                                        \
    ORVIX_REGISTER_TEST(TestObject)
