// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the core and window tests.
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace fixture {

// QVERIFY2 and QCOMPARE only return from this helper, so after a failure here the calling test
// goes on unless it checks QTest::currentTestFailed(). The parent folders are made first so a test
// can write straight into a subfolder that does not exist yet.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    // Comparing the count written with the size catches a short write, such as on a full disk, as
    // well as a failed one.
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that is absent or cannot be opened gives an empty array, the same as an empty file, so
// callers cannot tell these cases apart.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

// Lines go out in the given order under the header, as Latin-1 with CRLF endings. For example,
// {"tiempo=5"} gives "[Settings]\r\ntiempo=5\r\ndirectorio_resultados=<dir>/resultados\r\n".
ProgramDir::ProgramDir(const QStringList &iniLines)
{
    QStringList lines{QStringLiteral("[Settings]")};
    bool hasResults = false;
    for (const QString &l : iniLines) {
        // The check is by prefix, so any line for the key, whatever its value, keeps the default
        // results folder out.
        hasResults = hasResults || l.startsWith(QLatin1String("directorio_resultados"));
        lines.append(l);
    }
    if (!hasResults) {
        lines.append(QStringLiteral("directorio_resultados=") + resultsDir());
    }
    QByteArray bytes;
    for (const QString &l : lines) {
        // Characters that Latin-1 cannot hold are written as '?' by toLatin1.
        bytes += l.toLatin1() + "\r\n";
    }
    writeFile(file(QStringLiteral("Tecleaduras.ini")), bytes);
}

// `special` is shared, so the pipe row and the link-to-a-pipe row expect the same wording. The
// link rows carry only the part of the message that follows the link's target.
void hostileFileRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString special =
        QStringLiteral("no es un archivo normal, sino un dispositivo, una tubería o un socket");
    QTest::newRow("link to /dev/zero")
        << QStringLiteral("link to /dev/zero")
        << QStringLiteral("es un enlace a «/dev/zero», que ") + special;
    QTest::newRow("fifo") << QStringLiteral("fifo") << special;
    QTest::newRow("link to a fifo")
        << QStringLiteral("link to a fifo") << QStringLiteral("que ") + special;
    QTest::newRow("folder") << QStringLiteral("folder")
                            << QStringLiteral("es una carpeta, no un archivo");
    QTest::newRow("oversized") << QStringLiteral("oversized")
                               << QStringLiteral("es demasiado grande: pasa de ");
    QTest::newRow("dangling link")
        << QStringLiteral("dangling link") << QStringLiteral("que no existe");
}

void plantHostileFile(const QString &kind, const QString &path, qint64 limit)
{
    // mkfifo takes a C string in the file system's encoding, hence the encoded copy of `path`.
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("link to /dev/zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == QLatin1String("link to a fifo")) {
        // The pipe is made beside `path` first, so the link has a real pipe to lead to.
        const QString fifo = path + QStringLiteral("-tuberia");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("oversized")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Resizing an empty file extends it without writing data. With a limit of 1000, the file
        // is 1001 bytes long.
        QVERIFY(file.resize(limit + 1));
    } else if (kind == QLatin1String("dangling link")) {
        // Nothing is ever made at the "-ninguno" name, so the link leads nowhere.
        QVERIFY(QFile::link(path + QStringLiteral("-ninguno"), path));
    } else {
        // An unknown kind fails with the kind as its message, so a misspelt row name cannot pass
        // silently.
        QFAIL(qPrintable(kind));
    }
}

} // namespace fixture
