// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the window tests: a program folder with its own settings file
// and exam text, and the window built on the fake seam.
#pragma once

#include "fake_seam.h"
#include "widgets/main_window.h"

#include <QTemporaryDir>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace fixture {

// Writes `bytes` to `path`, creating folders; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// A program folder: Tecleaduras.ini built from `iniLines` (key=value lines below
// [Settings]); results go to <dir>/resultados unless the lines name a folder.
struct ProgramDir
{
    QTemporaryDir dir;
    explicit ProgramDir(const QStringList &iniLines = {});
    QString path() const { return dir.path(); }
    QString file(const QString &name) const { return dir.filePath(name); }
    QString resultsDir() const { return dir.filePath(QStringLiteral("resultados")); }
};

struct Window
{
    FakeSeam seam;
    // The test clock in milliseconds: it moves only when the test moves it.
    qint64 ms = 0;
    std::unique_ptr<frm_principal> w;
    explicit Window(const ProgramDir &dir, bool show = true);
    // `n` seconds go by, each ending with the window's tick.
    void segundos(int n = 1);
    template <typename T> T *child(const char *name) const
    {
        return w->findChild<T *>(QLatin1String(name));
    }
};

#ifdef Q_OS_UNIX
// While it lives, every write past `bytes` in a file fails with "File too large",
// as on a full disk; this stops even root.
struct LimiteDeTamano
{
    rlimit antes{};
    void (*senalAntes)(int) = nullptr;
    explicit LimiteDeTamano(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &antes);
        senalAntes = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limite = antes;
        limite.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    ~LimiteDeTamano()
    {
        setrlimit(RLIMIT_FSIZE, &antes);
        std::signal(SIGXFSZ, senalAntes);
    }
    LimiteDeTamano(const LimiteDeTamano &) = delete;
    LimiteDeTamano &operator=(const LimiteDeTamano &) = delete;
};
#endif

} // namespace fixture
