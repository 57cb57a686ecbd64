// SPDX-License-Identifier: GPL-3.0-or-later
// The command line read with QCommandLineParser; every text it can show is Spanish.
#include "core/command_line.h"

#include "core/version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstring>
#include <tuple>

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
    const QCommandLineOption review(
        QStringLiteral("revisar"),
        QStringLiteral("Revisa una prueba hecha: reproduce las teclas de su DIARIO (el fichero "
                       ".diario junto al de resultados) tal como se escribieron, sin poder "
                       "cambiar nada. No lee ajustes ni escribe nada."),
        QStringLiteral("DIARIO"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(settings);
    parser.addOption(review);

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // Parsing fails without an unknown option only for an option left without
        // its value, which is then the last argument.
        const QString last = arguments.value(arguments.size() - 1);
        const QString why = !unknown.isEmpty()
                                ? QStringLiteral("Opción desconocida: «%1».")
                                      .arg((unknown.first().size() == 1 ? QStringLiteral("-")
                                                                        : QStringLiteral("--")) +
                                           unknown.first())
                            : last.endsWith(QStringLiteral("-revisar"))
                                ? QStringLiteral("Falta el DIARIO de la opción --revisar.")
                                : QStringLiteral("Falta el FICHERO de la opción --ajustes.");
        return {Request::Action::Refuse, why + tryHelp(), {}, {}};
    }
    if (parser.isSet(help)) {
        return {Request::Action::Print, parser.helpText(), {}, {}};
    }
    if (parser.isSet(version)) {
        return {Request::Action::Print,
                QStringLiteral("tecleaduras %1.%2.%3\n")
                    .arg(version::kMajor)
                    .arg(version::kMinor)
                    .arg(version::kRevision),
                {},
                {}};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return {Request::Action::Refuse,
                QStringLiteral("El programa no admite argumentos: sobra «%1».")
                        .arg(parser.positionalArguments().first()) +
                    tryHelp(),
                {},
                {}};
    }
    const QStringList files = parser.values(settings);
    const QStringList journals = parser.values(review);
    for (const auto &[values, name, value] :
         {std::tuple{files, "ajustes", "FICHERO"}, std::tuple{journals, "revisar", "DIARIO"}}) {
        if (values.size() > 1) {
            return {Request::Action::Refuse,
                    QStringLiteral("La opción --%1 se ha dado %2 veces; se admite una.")
                            .arg(QLatin1StringView(name))
                            .arg(values.size()) +
                        tryHelp(),
                    {},
                    {}};
        }
        if (!values.isEmpty() && values.first().isEmpty()) {
            return {Request::Action::Refuse,
                    QStringLiteral("Falta el %1 de la opción --%2.")
                            .arg(QLatin1StringView(value), QLatin1StringView(name)) +
                        tryHelp(),
                    {},
                    {}};
        }
    }
    return {Request::Action::Run, {}, files.value(0), journals.value(0)};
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
