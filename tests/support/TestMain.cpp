// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TestMain.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {
// Keeps a process-wide table of test functions and runs one of them by name. add() fills it from
// static initialisers, before main(), so the table is a local static, built on first use whatever
// order those run in. run() stores the chosen name in g_running, which name() and childArguments()
// read afterwards.
std::map<std::string, TestMain::Run>& registry()
{
    static std::map<std::string, TestMain::Run> tests;
    return tests;
}

std::string g_running;

std::string baseName(const std::string& path)
{
    // Without a slash, npos + 1 is 0 and the whole path is kept. "tests/tst_Store.cpp" gives
    // "tst_Store"; the cut is at the first dot.
    const std::string file = path.substr(path.find_last_of('/') + 1);
    return file.substr(0, file.find('.'));
}
} // namespace

bool TestMain::add(const char* sourceFile, Run run)
{
    // A name already taken keeps its first function, and add() returns false.
    return registry().emplace(baseName(sourceFile), run).second;
}

int TestMain::run(int argc, char** argv)
{
    const auto& tests = registry();
    auto chosen = argc > 1 ? tests.find(argv[1]) : tests.end();
    const bool named = chosen != tests.end();
    if (!named && tests.size() == 1)
        chosen = tests.begin();
    if (chosen == tests.end()) {
        std::fprintf(stderr, "usage: %s <test> [Qt Test arguments]; its tests:", argv[0]);
        for (const auto& test : tests)
            std::fprintf(stderr, " %s", test.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    g_running = chosen->first;
    // Named after the test, the application keeps the test's name (temporary files, settings).
    const std::string program = argv[0];
    // "build/unit" becomes "build/tst_Store". The args point into this string, so it has to live
    // until the test returns.
    const std::string self = program.substr(0, program.find_last_of('/') + 1) + g_running;
    std::vector<char*> args { const_cast<char*>(self.c_str()) };
    // When a single test was picked without a name, argv[1] is a Qt Test argument and is passed
    // on.
    for (int i = named ? 2 : 1; i < argc; ++i)
        args.push_back(argv[i]);
    // argv ends with a null pointer that argc does not count, hence the size less one below.
    args.push_back(nullptr);
    return chosen->second(int(args.size()) - 1, args.data());
}

QString TestMain::name()
{
    return QString::fromStdString(g_running);
}

QStringList TestMain::childArguments(const QStringList& testArguments)
{
    // A program with a main() of its own (a benchmark) was started without a name.
    return g_running.empty() ? testArguments : QStringList { name() } + testArguments;
}
