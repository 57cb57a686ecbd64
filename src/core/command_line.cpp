// SPDX-License-Identifier: GPL-3.0-or-later
// The command line read with QCommandLineParser; every text it can show is Spanish.
#include "core/command_line.h"

#include "core/version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstring>

namespace command_line {

namespace {

const char *const kPrintOnly[] = {"-h", "--help", "-?", "-help", "-v", "--version", "-version"};

QString tryHelp()
{
    return QStringLiteral("\nPruebe «tecleaduras --help».\n");
}

} // namespace

Request parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prueba de velocidad y exactitud de mecanografía para oposiciones."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
        QStringLiteral("Muestra esta ayuda y termina."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Muestra la versión del programa y termina."));
    const QCommandLineOption settings(
        QStringLiteral("ajustes"),
        QStringLiteral("Lee los ajustes de FICHERO. Sin esta opción se usa el primer "
                       "Tecleaduras.ini que exista: junto al programa, en "
                       "~/.config/tecleaduras/ o en /etc/tecleaduras/."),
        QStringLiteral("FICHERO"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(settings);

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString why = unknown.isEmpty()
                                ? QStringLiteral("Falta el FICHERO de la opción --ajustes.")
                                : QStringLiteral("Opción desconocida: «%1».")
                                      .arg((unknown.first().size() == 1 ? QStringLiteral("-")
                                                                        : QStringLiteral("--")) +
                                           unknown.first());
        return {Request::Action::Refuse, why + tryHelp(), {}};
    }
    if (parser.isSet(help)) {
        return {Request::Action::Print, parser.helpText(), {}};
    }
    if (parser.isSet(version)) {
        return {Request::Action::Print,
                QStringLiteral("tecleaduras %1.%2.%3\n")
                    .arg(version::kMajor)
                    .arg(version::kMinor)
                    .arg(version::kRevision),
                {}};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return {Request::Action::Refuse,
                QStringLiteral("El programa no admite argumentos: sobra «%1».")
                        .arg(parser.positionalArguments().first()) +
                    tryHelp(),
                {}};
    }
    const QStringList files = parser.values(settings);
    if (files.size() > 1) {
        return {Request::Action::Refuse,
                QStringLiteral("La opción --ajustes se ha dado %1 veces; se admite una.")
                        .arg(files.size()) +
                    tryHelp(),
                {}};
    }
    if (!files.isEmpty() && files.first().isEmpty()) {
        return {Request::Action::Refuse,
                QStringLiteral("Falta el FICHERO de la opción --ajustes.") + tryHelp(),
                {}};
    }
    return {Request::Action::Run, {}, files.value(0)};
}

bool onlyPrints(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char *name : kPrintOnly) {
            if (std::strcmp(argv[i], name) == 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace command_line
