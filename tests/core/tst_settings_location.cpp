// SPDX-License-Identifier: GPL-3.0-or-later
// Which settings file wins, tried on temporary folders that stand for the program's
// folder, the user's configuration folders and /etc; and how the file in force is
// named to the user. Links the core alone.
#include "core/settings_location.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using settings_location::Origin;

namespace {

// A world of folders: prog/ (the program), xdg/ ($XDG_CONFIG_HOME), home/ (with
// .config) and etc/tecleaduras/ (the system's).
struct World
{
    QTemporaryDir root;

    QString path(const QString &place) const
    {
        static const QHash<QString, QString> folders = {
            {u"prog"_s, u"prog"_s},
            {u"xdg"_s, u"xdg/tecleaduras"_s},
            {u"home"_s, u"home/.config/tecleaduras"_s},
            {u"etc"_s, u"etc/tecleaduras"_s},
        };
        return root.filePath(folders.value(place) + u"/Tecleaduras.ini"_s);
    }

    void put(const QString &place) const
    {
        const QString file = path(place);
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\r\n");
    }

    settings_location::Places places(const QString &xdg) const
    {
        settings_location::Places p;
        p.programDir = root.filePath(u"prog"_s);
        p.xdgConfigHome = xdg == u"set"_s ? root.filePath(u"xdg"_s) : xdg;
        p.home = root.filePath(u"home"_s);
        p.systemDir = root.filePath(u"etc/tecleaduras"_s);
        return p;
    }
};

} // namespace

class TestSettingsLocation : public QObject
{
    Q_OBJECT

private slots:
    void firstFoundWins_data();
    void firstFoundWins();
    void commandLineFileMustExist_data();
    void commandLineFileMustExist();
    void relativeCommandLineFileIsMadeAbsolute();
    void describesTheFileInForce();
};

void TestSettingsLocation::firstFoundWins_data()
{
    QTest::addColumn<QStringList>("present"); // places that hold a Tecleaduras.ini
    QTest::addColumn<QString>("xdg");         // $XDG_CONFIG_HOME: "set", "" or as given
    QTest::addColumn<QString>("winner");      // the place whose file is read
    QTest::addColumn<Origin>("origin");

    QTest::newRow("nothing: defaults, path beside the program")
        << QStringList{} << u"set"_s << u"prog"_s << Origin::None;
    QTest::newRow("portable copy beats user and system")
        << QStringList{u"prog"_s, u"xdg"_s, u"home"_s, u"etc"_s} << u"set"_s << u"prog"_s
        << Origin::ProgramFolder;
    QTest::newRow("XDG_CONFIG_HOME beats /etc")
        << QStringList{u"xdg"_s, u"etc"_s} << u"set"_s << u"xdg"_s << Origin::UserConfig;
    QTest::newRow("XDG_CONFIG_HOME unset: ~/.config")
        << QStringList{u"xdg"_s, u"home"_s, u"etc"_s} << QString() << u"home"_s
        << Origin::UserConfig;
    QTest::newRow("XDG_CONFIG_HOME relative is ignored")
        << QStringList{u"home"_s, u"etc"_s} << u"xdg"_s << u"home"_s << Origin::UserConfig;
    QTest::newRow("XDG_CONFIG_HOME set: ~/.config not looked at")
        << QStringList{u"home"_s, u"etc"_s} << u"set"_s << u"etc"_s << Origin::System;
    QTest::newRow("system folder alone")
        << QStringList{u"etc"_s} << u"set"_s << u"etc"_s << Origin::System;
}

void TestSettingsLocation::firstFoundWins()
{
    QFETCH(QStringList, present);
    QFETCH(QString, xdg);
    QFETCH(QString, winner);
    QFETCH(Origin, origin);
    World world;
    for (const QString &place : present) {
        world.put(place);
    }
    const auto found = settings_location::locate(QString(), world.places(xdg));
    QVERIFY(found.outcome.ok());
    QCOMPARE(found.file, world.path(winner));
    QCOMPARE(found.origin, origin);
}

void TestSettingsLocation::commandLineFileMustExist_data()
{
    QTest::addColumn<QString>("given"); // relative to the world's root
    QTest::addColumn<QString>("error"); // empty when the file is taken

    QTest::newRow("existing file beats the portable copy") << u"otro.ini"_s << QString();
    QTest::newRow("missing file")
        << u"falta.ini"_s << u"No existe el fichero de ajustes «%1» indicado con --ajustes."_s;
    QTest::newRow("a folder")
        << u"carpeta"_s
        << u"«%1», indicado con --ajustes, es una carpeta y no un fichero de ajustes."_s;
}

void TestSettingsLocation::commandLineFileMustExist()
{
    QFETCH(QString, given);
    QFETCH(QString, error);
    World world;
    world.put(u"prog"_s);
    world.put(u"etc"_s);
    QVERIFY(QDir(world.root.path()).mkdir(u"carpeta"_s));
    QFile other(world.root.filePath(u"otro.ini"_s));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    const QString file = world.root.filePath(given);
    const auto found = settings_location::locate(file, world.places(u"set"_s));
    QCOMPARE(found.origin, Origin::CommandLine);
    if (error.isEmpty()) {
        QVERIFY(found.outcome.ok());
        QCOMPARE(found.file, file);
    } else {
        // Never another file instead of the one asked for.
        QVERIFY(!found.outcome.ok());
        QCOMPARE(found.outcome.error(), error.arg(QDir::toNativeSeparators(file)));
        QVERIFY(found.file.isEmpty());
    }
}

void TestSettingsLocation::relativeCommandLineFileIsMadeAbsolute()
{
    // The exam text folder defaults to the settings file's folder: a relative name
    // must not follow a later change of the current folder.
    World world;
    world.put(u"etc"_s);
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(world.root.filePath(u"etc"_s)));
    const auto found =
        settings_location::locate(u"tecleaduras/Tecleaduras.ini"_s, world.places(u"set"_s));
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(found.outcome.ok());
    QCOMPARE(found.file, world.path(u"etc"_s));
}

void TestSettingsLocation::describesTheFileInForce()
{
    QCOMPARE(settings_location::describe(u"/etc/tecleaduras/Tecleaduras.ini"_s, true),
             u"Ajustes en uso: /etc/tecleaduras/Tecleaduras.ini"_s);
    QCOMPARE(settings_location::describe(u"/opt/t/Tecleaduras.ini"_s, false),
             u"No hay fichero de ajustes (/opt/t/Tecleaduras.ini): se usan los valores por "
             u"defecto."_s);
}

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settings_location.moc"
