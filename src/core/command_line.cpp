// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line read with QCommandLineParser, and the help, version and
// refusal texts the four programs share; every text is Spanish.
#include "core/command_line.h"

#include "core/version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace command_line {

namespace {

// The name printed in the version and refusal texts.
constexpr QLatin1StringView kProgram("tecleaduras");
// The last column that wrapped lets a line reach.
constexpr int kWidth = 79;

// Qt's options that take the next argument as their value, and those that stand
// alone, as QGuiApplication, QApplication and the X11 platform read them (with one
// dash or two).
const QStringList kQtOptionsWithValue = {u"-platform"_s,
                                         u"-platformpluginpath"_s,
                                         u"-platformtheme"_s,
                                         u"-plugin"_s,
                                         u"-qwindowgeometry"_s,
                                         u"-geometry"_s,
                                         u"-qwindowtitle"_s,
                                         u"-title"_s,
                                         u"-qwindowicon"_s,
                                         u"-icon"_s,
                                         u"-style"_s,
                                         u"-stylesheet"_s,
                                         u"-session"_s,
                                         u"-display"_s,
                                         u"-name"_s,
                                         u"-visual"_s};
// Qt options that take no value; each is dropped on its own.
const QStringList kQtFlags = {u"-reverse"_s, u"-testability"_s, u"-widgetcount"_s,
                              u"-sync"_s,    u"-nograb"_s,      u"-dograb"_s};
// Qt options that carry their value after '=' in the same argument; they are matched by prefix.
const QStringList kQtOptionsJoined = {u"-plugin="_s, u"-style="_s, u"-stylesheet="_s,
                                      u"-session="_s, u"-qmljsdebugger="_s};

// Each name must match an argument exactly; for example, "--help=x" does not ask for help.
const QStringList kHelpNames = {u"-h"_s, u"--help"_s, u"-?"_s, u"-help"_s};
const QStringList kVersionNames = {u"-v"_s, u"--version"_s, u"-version"_s};

// `text` in lines of at most `width` columns after `indent` (a word longer than
// that stands alone); the first line goes on from `first`, which is `indent` wide.
QString wrapped(const QString &first, const QString &text, int indent)
{
    // The column starts at indent. A word moves to a new line when a space plus the word would
    // pass kWidth, unless the line is still empty. For example, at column 75 a five-letter word
    // gives 75 + 1 + 5 = 81, so it moves. The result always ends in a newline.
    QString out = first;
    int column = indent;
    bool lineEmpty = true;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!lineEmpty && column + 1 + word.size() > kWidth) {
            out += u'\n' + QString(indent, u' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += u' ';
            ++column;
        }
        out += word;
        column += int(word.size());
        lineEmpty = false;
    }
    return out + u'\n';
}

QString helpOfProgram()
{
    return helpText(
        {.usage = {u"tecleaduras [--ajustes FICHERO]"_s, u"tecleaduras --revisar DIARIO"_s},
         .description = u"Prueba de velocidad y exactitud de mecanografía para oposiciones."_s,
         .options = {{u"--ajustes FICHERO"_s,
                      u"Lee los ajustes de FICHERO. Sin esta opción se usa el primer "
                      "Tecleaduras.ini que exista: junto al programa, en ~/.config/tecleaduras/ "
                      "o en /etc/tecleaduras/."_s},
                     {u"--revisar DIARIO"_s,
                      u"Revisa una prueba hecha: reproduce las teclas de su DIARIO (el fichero "
                      ".diario junto al de resultados) tal como se escribieron, sin poder cambiar "
                      "nada. No lee ajustes ni escribe nada."_s}},
         .epilogue = u"Estado de salida: 0 al cerrar la ventana, 1 si el diario no se puede "
                     "revisar, 2 si la línea de órdenes no es correcta o el fichero de ajustes "
                     "indicado no existe."_s});
}

} // namespace

Request parse(const QStringList &arguments)
{
    // Help and version are looked for before any parsing, skipping argv[0], so "--help" still
    // prints help next to an unknown option or a missing value.
    switch (standardRequest(arguments.mid(1))) {
    case Standard::Help:
        return {Request::Action::Print, helpOfProgram(), {}, {}};
    case Standard::Version:
        return {Request::Action::Print, versionText(kProgram), {}, {}};
    case Standard::None:
        break;
    }

    QCommandLineParser parser;
    // With this mode, "-ajustes" reads as "--ajustes" instead of as the letters a, j, u and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Neither option has a short name; both require a value.
    const QCommandLineOption settings(u"ajustes"_s, {}, u"FICHERO"_s);
    const QCommandLineOption review(u"revisar"_s, {}, u"DIARIO"_s);
    parser.addOption(settings);
    parser.addOption(review);

    const auto refuse = [](const QString &why) {
        return Request{Request::Action::Refuse, refusal(kProgram, why), {}, {}};
    };
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // Parsing fails without an unknown option only for an option left without
        // its value, which is then the last argument.
        const QString last = arguments.value(arguments.size() - 1);
        // The parser reports unknown names without their dashes, so one dash is put back for a
        // single letter and two otherwise.
        return refuse(!unknown.isEmpty()
                          ? u"Opción desconocida: «%1»."_s.arg(
                                (unknown.first().size() == 1 ? u"-"_s : u"--"_s) + unknown.first())
                      : last.endsWith(u"-revisar"_s)
                          ? u"Falta el DIARIO de la opción --revisar."_s
                          : u"Falta el FICHERO de la opción --ajustes."_s);
    }
    // Only the first surplus argument is named in the refusal.
    if (!parser.positionalArguments().isEmpty()) {
        return refuse(u"El programa no admite argumentos: sobra «%1»."_s.arg(
            parser.positionalArguments().first()));
    }
    const QStringList files = parser.values(settings);
    const QStringList journals = parser.values(review);
    // --ajustes is checked before --revisar, and the first problem found ends the parse. An
    // explicitly empty value, as in "--ajustes=", counts as missing.
    for (const auto &[values, name, value] :
         {std::tuple{files, "ajustes", "FICHERO"}, std::tuple{journals, "revisar", "DIARIO"}}) {
        if (values.size() > 1) {
            return refuse(
                u"La opción --%1 se ha dado %2 veces; se admite una."_s.arg(QLatin1StringView(name))
                    .arg(values.size()));
        }
        if (!values.isEmpty() && values.first().isEmpty()) {
            return refuse(u"Falta el %1 de la opción --%2."_s.arg(QLatin1StringView(value),
                                                                  QLatin1StringView(name)));
        }
    }
    // value(0) gives an empty string for an option that was not given, so an empty path means "not
    // given".
    return {Request::Action::Run, {}, files.value(0), journals.value(0)};
}

// Each argument is converted from the local 8-bit encoding.
QStringList fromArgv(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

// argv[0] and every argument not starting with '-' are kept. A "--" form loses one dash to match
// the tables, so "--platform xcb" drops both arguments. A value option with nothing after it, or
// any unknown dashed argument, is kept as written.
QStringList withoutQtOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        if (i == 0 || !name.startsWith(u'-')) {
            kept.append(name);
            continue;
        }
        if (name.startsWith(u"--"_s)) {
            name.remove(0, 1);
        }
        const bool joined = std::any_of(kQtOptionsJoined.begin(), kQtOptionsJoined.end(),
                                        [&](const QString &o) { return name.startsWith(o); });
        if (joined || kQtFlags.contains(name)) {
            continue;
        }
        // The next argument is taken as the value even when it starts with '-'.
        if (kQtOptionsWithValue.contains(name) && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        kept.append(arguments[i]);
    }
    return kept;
}

// Help wins when both help and a version name appear.
Standard standardRequest(const QStringList &arguments)
{
    const auto any = [&](const QStringList &names) {
        return std::any_of(arguments.begin(), arguments.end(),
                           [&](const QString &a) { return names.contains(a); });
    };
    if (any(kHelpNames)) {
        return Standard::Help;
    }
    return any(kVersionNames) ? Standard::Version : Standard::None;
}

QString versionNumber()
{
    return QString(version::kNumber);
}

// The program name, a space, the version number and a newline.
QString versionText(const QString &program)
{
    return program + u' ' + versionNumber() + u'\n';
}

// The first usage line gets "Uso: " and the rest five spaces, so they line up. Paragraphs of the
// description are split at blank lines and wrapped on their own. Help and version always close the
// options.
QString helpText(const Help &help)
{
    QString text;
    for (qsizetype i = 0; i < help.usage.size(); ++i) {
        text += (i == 0 ? u"Uso: "_s : u"     "_s) + help.usage[i] + u'\n';
    }
    for (const QString &paragraph : help.description.split(u"\n\n"_s)) {
        text += u'\n' + wrapped({}, paragraph, 0);
    }
    QList<OptionHelp> options = help.options;
    options.append({u"-h, --help"_s, u"Muestra esta ayuda y termina."_s});
    options.append({u"-v, --version"_s, u"Muestra la versión y termina."_s});
    const std::pair<QString, QList<OptionHelp>> sections[] = {{u"Órdenes:"_s, help.commands},
                                                              {u"Opciones:"_s, options}};
    // The name column is as wide as the longest name in either section, capped at 24, plus 4. For
    // example, "--ajustes FICHERO" (17 characters) gives an indent of 21.
    qsizetype nameWidth = 0;
    for (const auto &[heading, entries] : sections) {
        for (const OptionHelp &o : entries) {
            nameWidth = std::max(nameWidth, o.names.size());
        }
    }
    // Names longer than that stand on a line of their own.
    const int indent = int(std::min<qsizetype>(nameWidth, 24)) + 4;
    for (const auto &[heading, entries] : sections) {
        // A section with no entries, such as commands for this program, is left out along with its
        // heading.
        if (entries.isEmpty()) {
            continue;
        }
        text += u'\n' + heading + u'\n';
        for (const OptionHelp &o : entries) {
            QString first = u"  "_s + o.names;
            // A name whose two leading spaces, the name itself and a two-space gap pass the indent
            // stands on its own line. For example, "  --ajustes FICHERO" is 19 characters, and 19
            // + 2 = 21 does not exceed 21, so it is padded instead.
            first = first.size() + 2 > indent ? first + u'\n' + QString(indent, u' ')
                                              : first.leftJustified(indent);
            text += wrapped(first, o.text, indent);
        }
    }
    if (!help.epilogue.isEmpty()) {
        text += u'\n' + wrapped({}, help.epilogue, 0);
    }
    return text;
}

// The reason comes first, then a line pointing to the program's --help.
QString refusal(const QString &program, const QString &why)
{
    return why + u"\nPruebe «%1 --help».\n"_s.arg(program);
}

} // namespace command_line
