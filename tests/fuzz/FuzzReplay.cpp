// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The main of a fuzz target built with the ordinary compiler: it runs the target over inputs that
// are kept, so that every target keeps compiling, linking from its own sources and passing its
// seeds without clang or libFuzzer.
//
//   fuzz_<name>                  the empty input, then every seed of corpus/<name>/
//   fuzz_<name> <file|dir>...    those inputs instead (a crash found by scripts/fuzz)
//
// A property that does not hold aborts, as it does under the fuzzer; the input's path is
// printed before it runs so that the failing one is named.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace {
struct Target
{
    std::string name;
    Fuzz::OneInput one = nullptr;
    Fuzz::Initialize init = nullptr;
};

// The program's one target, enrolled before main runs.
Target& target()
{
    static Target one;
    return one;
}

// A directory stands for its files, in name order; libFuzzer ignores subdirectories too.
QStringList inputsOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return { path };
    QStringList files;
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        files << dir.filePath(name);
    return files;
}

bool replay(const Target& target, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray content = file.readAll();
    std::fprintf(stderr, "replaying %s (%lld bytes)\n", qPrintable(path), qint64(content.size()));
    std::fflush(stderr);
    // A copy of exactly the input's size, as the fuzzer hands it over.
    const std::vector<uint8_t> data(content.cbegin(), content.cend());
    target.one(data.data(), data.size());
    return true;
}
} // namespace

bool Fuzz::enrol(const char* name, OneInput one, Initialize init)
{
    target() = Target { name, one, init };
    return true;
}

int main(int argc, char** argv)
{
    const Target& target = ::target();
    if (!target.one) {
        std::fprintf(stderr, "%s: no fuzz target built in\n", argv[0]);
        return 2;
    }
    const std::string& name = target.name;

    QStringList inputs;
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            inputs << inputsOf(QString::fromLocal8Bit(argv[i]));
    } else {
        inputs = inputsOf(QStringLiteral(ORVIX_FUZZ_CORPUS "/") + QString::fromStdString(name));
        // A target without seeds would pass having run nothing but the empty input.
        if (inputs.isEmpty()) {
            std::fprintf(stderr, "no seeds for '%s' in %s\n", name.c_str(), ORVIX_FUZZ_CORPUS);
            return 2;
        }
    }

    // What libFuzzer does first: the target's own set-up, then the empty input.
    int initArgc = 1;
    if (target.init)
        target.init(&initArgc, &argv);
    if (argc == 1) {
        const uint8_t nothing = 0;
        target.one(&nothing, 0);
    }
    for (const QString& input : inputs) {
        if (!replay(target, input))
            return 1;
    }
    std::printf("%s: %lld inputs passed\n", name.c_str(), qint64(inputs.size()) + (argc == 1 ? 1 : 0));
    return 0;
}
