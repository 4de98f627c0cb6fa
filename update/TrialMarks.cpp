// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TrialMarks.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// Keeps a run's directory open and leaves small files in it that tell how the run went. take() has
// to come first: it checks the directory named in the environment and stores its descriptor here,
// and mark() then creates files beneath that descriptor. While the value is -1, marking does
// nothing.
int s_dir = -1;
} // namespace

void TrialMarks::take(const std::function<QString()>& resolveInstallRoot)
{
    const QByteArray named = qgetenv(kVariable);
    // Removed ahead of each return below, so a refused or unused name is not inherited either.
    qunsetenv(kVariable);
    if (s_dir >= 0)
        ::close(std::exchange(s_dir, -1));
    if (named.isEmpty())
        return;
    const QString installRoot = resolveInstallRoot();
    if (installRoot.isEmpty())
        return;
    const QString path = QFile::decodeName(named);
    const QFileInfo info(path);
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool ofTheInstall = info.fileName().startsWith(QLatin1String(".trial-"))
        && parent == QFileInfo(installRoot).canonicalFilePath();
    const bool ofTheRuntime = info.fileName().startsWith(QLatin1String("orvix-dialer-trial-"))
        && !runtime.isEmpty() && parent == QFileInfo(runtime).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist. Without the first test, a
    // missing parent would equal a missing install root.
    if (parent.isEmpty() || (!ofTheInstall && !ofTheRuntime)) {
        qWarning("[App] trial marks refused: not a run's directory");
        return;
    }
    const int fd = ::open(named.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    // fstat() looks at the directory actually opened, not at its path again. Mode 0700 & 077 is 0
    // and passes; 0750 & 077 is 050 and is refused.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        if (fd >= 0)
            ::close(fd);
        qWarning("[App] trial marks refused: not a private directory");
        return;
    }
    s_dir = fd;
}

bool TrialMarks::active()
{
    return s_dir >= 0;
}

void TrialMarks::markUp()
{
    mark("up");
}

void TrialMarks::markQuitAsked()
{
    mark("quit");
}

void TrialMarks::mark(const char* name)
{
    if (s_dir < 0)
        return;
    // A link planted under the name is neither followed nor written through.
    const int fd = ::openat(s_dir, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qWarning().noquote() << "[App] cannot leave the trial mark" << name << ::strerror(errno);
        return;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    bool ok = ::write(fd, pid.constData(), size_t(pid.size())) == pid.size();
    // close() stands first so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        qWarning().noquote() << "[App] cannot leave the trial mark" << name;
}
