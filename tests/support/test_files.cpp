// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the core and window tests.
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace fixture {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

ProgramDir::ProgramDir(const QStringList &iniLines)
{
    QStringList lines{QStringLiteral("[Settings]")};
    bool hasResults = false;
    for (const QString &l : iniLines) {
        hasResults = hasResults || l.startsWith(QLatin1String("directorio_resultados"));
        lines.append(l);
    }
    if (!hasResults) {
        lines.append(QStringLiteral("directorio_resultados=") + resultsDir());
    }
    QByteArray bytes;
    for (const QString &l : lines) {
        bytes += l.toLatin1() + "\r\n";
    }
    writeFile(file(QStringLiteral("Tecleaduras.ini")), bytes);
}

} // namespace fixture
