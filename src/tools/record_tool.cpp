// SPDX-License-Identifier: GPL-3.0-or-later
// tecleaduras-acta: the tribunal's record of an exam. Without arguments (or with
// --ventana and folders) it opens the record's window; with folders it reads them as a command,
// writes the CSV and the PDF asked for, and tells by its exit status whether problems were found.
#include "core/command_line.h"
#include "core/record/record.h"
#include "core/record/tribunal_file.h"
#include "platform/qt_seam.h"
#include "widgets/record/record_dialogs.h"
#include "widgets/record/record_pages.h"
#include "widgets/record/record_window.h"

#include "core/safe_write.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_record.h"
#include "storage/server/server_schema.h"
#include "widgets/translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Exit statuses of the program, the same numbers the help's epilogue gives. A command can find
// problems and also fail to write a file; in that case kNotWritten is returned, not kProblems.
enum Exit
{
    kClean = 0,
    kProblems = 1,
    kUsage = 2,
    kNotWritten = 3,
    kServer = 4
};

// Converts to the local 8-bit encoding and adds the newline itself, then writes everything in one
// fwrite. Callers that pass text already ending in a newline (help, version, refusal) chop it
// first so the line is not doubled.
void say(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

// A bar on the terminal, redrawn only when the shown percentage moves.
class ProgressBar
{
public:
    // The bar is drawn only when stderr is a terminal, so a redirected log gets no carriage-return
    // clutter.
    ProgressBar() : m_shown(isatty(STDERR_FILENO) == 1) {}

    void operator()(int done, int total)
    {
        // Small readings finish quickly and draw no bar: with 150 files nothing is shown.
        if (!m_shown || total < 200) {
            return;
        }
        // Computed in 64 bits so done*100 cannot overflow int. For example, done 50 of total 400
        // gives 5000/400 = 12.
        const int percent = int(qint64(done) * 100 / total);
        if (percent == m_percent) {
            return;
        }
        m_percent = percent;
        constexpr int kWidth = 40;
        // 12 % of a 40-wide bar is 12*40/100 = 4 '#' followed by 36 '.'; the leading \r redraws
        // the same terminal line.
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\rLeyendo resultados [%s%s] %3d %% (%d/%d)",
                     QByteArray(filled, '#').constData(),
                     QByteArray(kWidth - filled, '.').constData(), percent, done, total);
        // Only at 100 % does the cursor move to a new line, so the summary that follows does not
        // overwrite the bar.
        if (done == total) {
            std::fputc('\n', stderr);
        }
        std::fflush(stderr);
    }

private:
    bool m_shown;
    // Starts at -1 so the first call, even at 0 %, differs and draws.
    int m_percent = -1;
};

const QString kProgram = u"tecleaduras-acta"_s;

QString help()
{
    return command_line::helpText(
        {.usage = {u"tecleaduras-acta [--ventana] [--tribunal FICHERO] [CARPETA...]"_s,
                   u"tecleaduras-acta CARPETA... [--tribunal FICHERO] [--csv FICHERO] "
                   "[--pdf FICHERO] [--orden dni|nota]"_s,
                   u"tecleaduras-acta --servidor CONEXIÓN [CARPETA...] [--tribunal FICHERO] "
                   "[--csv FICHERO] [--pdf FICHERO] [--orden dni|nota]"_s,
                   u"tecleaduras-acta --preparar-servidor CONEXIÓN"_s},
         .description =
             u"Acta del tribunal: lee los ficheros de resultados de una o varias carpetas (una "
             "por aula), los comprueba (también con su diario de teclas) y escribe la tabla en "
             "CSV y el acta en PDF. Las carpetas solo se leen.\n\nSin argumentos, o con "
             "--ventana, abre la ventana del acta; con carpetas, funciona como orden sin "
             "ventana y nombra cada fichero que escribe."_s,
         .options = {{u"--csv FICHERO"_s, u"Escribe la tabla en el FICHERO CSV."_s},
                     {u"--pdf FICHERO"_s, u"Escribe el acta en el FICHERO PDF."_s},
                     {u"--tribunal FICHERO"_s,
                      u"Lee el fichero del tribunal: los datos de la prueba (su título, si las "
                      "carpetas tienen varias; convocatoria, cuerpo, plaza, sede, aulas, fecha, "
                      "hora, lugar y miembros del tribunal), "
                      "que van al principio del acta y del CSV, y las decisiones del tribunal "
                      "sobre los casos pendientes (con --servidor, las decisiones son las que "
                      "guarda el servidor). Debe estar fuera de las carpetas de resultados; la "
                      "ventana lo crea y lo edita."_s},
                     {u"--orden dni|nota"_s,
                      u"Orden de los candidatos: por D.N.I. (por defecto) o por nota final."_s},
                     {u"--ventana"_s, u"Abre la ventana con las carpetas dadas ya leídas (y el "
                                      "servidor de --servidor, con la sala en directo)."_s},
                     {u"--servidor CONEXIÓN"_s,
                      u"Lee los resultados y diarios del servidor PostgreSQL de CONEXIÓN (con "
                      "un rol del tribunal) en vez de las carpetas; las CARPETAS dadas se "
                      "comparan con lo que guarda el servidor y cada diferencia es un "
                      "problema."_s},
                     {u"--preparar-servidor CONEXIÓN"_s,
                      u"Crea (o pone al día) en el servidor PostgreSQL de CONEXIÓN (una cadena "
                      "de conexión de libpq, con un rol que pueda crear roles y esquemas) las "
                      "tablas de los diarios y resultados, los grupos tecleaduras_puesto y "
                      "tecleaduras_tribunal y sus permisos. Se puede repetir sin daño."_s}},
         .epilogue = u"Estado de salida: 0 sin problemas, 1 se encontraron problemas (los "
                     "ficheros pedidos se escriben igualmente), 2 error de uso, 3 no se pudo "
                     "escribir el CSV o el PDF, 4 no se pudo usar el servidor."_s});
}

// Prints the standard refusal for a wrong command line and returns kUsage, for callers to return
// from main.
int refuse(const QString &why)
{
    const QString text = command_line::refusal(kProgram, why);
    say(stderr, text.chopped(1));
    return kUsage;
}

// The record as a command: its command line is read before the graphical
// application, so that a wrong one is answered without a display.
struct Command
{
    QCommandLineParser parser;
    const QCommandLineOption csv{u"csv"_s, {}, u"fichero"_s};
    const QCommandLineOption pdf{u"pdf"_s, {}, u"fichero"_s};
    // When --orden is absent its value is "dni", so parse always sees a value to check.
    const QCommandLineOption order{u"orden"_s, {}, u"dni|nota"_s, u"dni"_s};
    const QCommandLineOption server{u"servidor"_s, {}, u"conexion"_s};
    const QCommandLineOption tribunal{u"tribunal"_s, {}, u"fichero"_s};
    QStringList folders;
    // Stays Dni until parse has validated --orden.
    record::Order chosen = record::Order::Dni;

    // The exit status of a refused command line, or none.
    std::optional<int> parse(const QStringList &arguments);
};

// Fills folders and chosen. It returns nullopt when the command can run, or the exit status to
// return (always kUsage) after printing why.
std::optional<int> Command::parse(const QStringList &arguments)
{
    parser.addOption(csv);
    parser.addOption(pdf);
    parser.addOption(order);
    parser.addOption(server);
    parser.addOption(tribunal);
    parser.addOption({u"ventana"_s, {}});
    // When no unknown option name is reported, the failure is taken to be a missing value and is
    // blamed on the last argument. An unknown one-letter name is shown with one dash and a longer
    // one with two: "x" becomes "-x" and "foo" becomes "--foo".
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        return refuse(unknown.isEmpty()
                          ? u"Falta el valor de la opción «%1»."_s.arg(arguments.last())
                          : u"Opción desconocida: «%1%2»."_s.arg(
                                unknown.first().size() == 1 ? u"-"_s : u"--"_s, unknown.first()));
    }
    // Positional arguments are the result folders. Only --servidor lets them be empty, since the
    // results then come from the server.
    folders = parser.positionalArguments();
    if (folders.isEmpty() && !parser.isSet(server)) {
        return refuse(u"Falta la carpeta de resultados."_s);
    }
    const QString orderText = parser.value(order);
    // Anything other than exactly "dni" or "nota" is refused, including different case such as
    // "DNI".
    if (orderText != u"dni" && orderText != u"nota") {
        say(stderr, u"Orden desconocido «%1»: use dni o nota."_s.arg(orderText));
        return kUsage;
    }
    chosen = orderText == u"nota" ? record::Order::Grade : record::Order::Dni;
    return std::nullopt;
}

// Runs the record as a command after parse succeeded. It checks the output paths, reads the
// tribunal file, collects the record from the server or the folders, prints a summary and writes
// the requested CSV and PDF.
int command(const Command &line)
{
    const QCommandLineParser &parser = line.parser;
    const QCommandLineOption &csv = line.csv;
    const QCommandLineOption &pdf = line.pdf;
    const QStringList &folders = line.folders;
    const record::Order chosen = line.chosen;
    // Both output paths are checked against the folders before any reading, so a bad path is
    // refused before the slow collection starts.
    for (const QCommandLineOption &output : {csv, pdf}) {
        if (!parser.isSet(output)) {
            continue;
        }
        if (const Outcome usable = record::checkOutput(parser.value(output), folders); !usable) {
            say(stderr, usable.error());
            return kUsage;
        }
    }

    // Left default-constructed without --tribunal. Its empty particulars and decisions are still
    // passed on below.
    tribunal_file::TribunalFile tribunal;
    const bool hasTribunal = parser.isSet(line.tribunal);
    if (hasTribunal) {
        tribunal_file::Reading read = tribunal_file::read(parser.value(line.tribunal), folders);
        if (!read.outcome) {
            say(stderr, read.outcome.error());
            return kUsage;
        }
        tribunal = std::move(read.file);
    }

    // Passed by std::ref so every progress call reaches this one bar and its remembered
    // percentage.
    ProgressBar bar;
    record::Record r;
    if (parser.isSet(line.server)) {
        server::Connection connection;
        if (const Outcome opened = connection.open(parser.value(line.server)); !opened) {
            say(stderr, opened.error());
            return kServer;
        }
        server::ServerRecord fromServer =
            server::collect(connection, folders, std::ref(bar), tribunal.particulars.exam);
        if (!fromServer.outcome) {
            say(stderr, fromServer.outcome.error());
            return kServer;
        }
        r = std::move(fromServer.record);
        // With a server, the decisions stored there are the ones that count. The file's decisions
        // are never settled here, only reported as ignored.
        if (!tribunal.decisions.empty()) {
            say(stdout, u"Con --servidor valen las decisiones del tribunal que guarda el "
                        "servidor; las del fichero del tribunal no se aplican."_s);
        }
    } else {
        r = record::collect(folders, std::ref(bar), tribunal.particulars.exam);
        // Only the folder path applies the tribunal file's decisions to the collected record.
        record::settle(r, tribunal.decisions);
    }
    const record::Summary s = r.summary();
    say(stdout, u"%1 — %2"_s.arg(r.title, r.date));
    // The rules line is printed only when the rules differ from the default-constructed ones.
    if (!(r.rules == record::Rules{})) {
        say(stdout, u"Reglas: %1"_s.arg(r.rules.text()));
    }
    say(stdout,
        u"Candidatos: %1; aprobados: %2; suspensos: %3; pendientes: %4. Nota final "
        "media: %5; mediana: %6."_s.arg(QString::number(s.candidates), QString::number(s.passed),
                                        QString::number(s.failed), QString::number(s.undecided),
                                        record::number(s.mean), record::number(s.median)));
    if (s.annulled) {
        say(stdout, u"Sin resultado válido por decisión del tribunal: %1."_s.arg(s.annulled));
    }
    for (const record::Candidate &c : r.candidates) {
        if (c.adaptation.any()) {
            say(stdout, u"Adaptación concedida: D.N.I. %1, %2: %3."_s.arg(
                            c.document.dni, c.document.name, record::adaptationText(c)));
        }
    }
    for (const record::Decision &d : r.decisions) {
        say(stdout, u"Decisión del tribunal: "_s + record::decisionText(d, r.candidates));
    }
    for (const record::Issue &issue : r.issues) {
        say(stdout, issue.kindText() + u": "_s + issue.message);
    }

    // Starts from whether the record has problems. A failed write overwrites it with kNotWritten
    // and a later successful write does not restore it. Both files are attempted even when the
    // first write fails.
    int status = r.hasProblems() ? kProblems : kClean;
    const auto write = [&](const QCommandLineOption &option, const QByteArray &bytes,
                           const QString &what) {
        const QString path = parser.value(option);
        if (const Outcome written = writeWhole(path, bytes); !written) {
            say(stderr, u"No se pudo escribir «%1»: %2."_s.arg(QDir::toNativeSeparators(path),
                                                               written.error()));
            status = kNotWritten;
        } else {
            say(stdout, u"%1 escrita en «%2»."_s.arg(what, QDir::toNativeSeparators(path)));
        }
    };
    if (parser.isSet(csv)) {
        // Sorts a copy, so r.candidates stays as collected for the PDF call, which receives the
        // chosen order itself.
        std::vector<record::Candidate> candidates = r.candidates;
        record::sort(candidates, chosen);
        // Header rows with the exam's particulars go into the CSV only when a tribunal file was
        // given.
        write(csv,
              record::csv(candidates, hasTribunal
                                          ? tribunal_file::csvHeader(r, tribunal.particulars)
                                          : QList<QStringList>{}),
              u"Tabla CSV"_s);
    }
    if (parser.isSet(pdf)) {
        write(pdf, record_pages::pdf(r, chosen, tribunal.particulars), u"Acta PDF"_s);
    }
    return status;
}

// Makes the evidence server's schema; the connection string goes to libpq as it is.
int prepareServer(const QString &conninfo)
{
    server::Connection connection;
    Outcome done = connection.open(conninfo);
    // Preparation runs only after the connection opened. done carries whichever step failed first.
    if (done) {
        done = server::prepare(connection);
    }
    if (!done) {
        say(stderr, done.error());
        return kServer;
    }
    say(stdout,
        u"Servidor preparado (esquema, versión %1). Cada puesto necesita un rol propio con "
        "permiso de entrada en el grupo %2, y cada miembro del tribunal uno en el grupo %3."_s
            .arg(server::installedVersion(connection))
            .arg(QLatin1StringView(server::kWorkstationRole),
                 QLatin1StringView(server::kTribunalRole)));
    return kClean;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the graphical application: help and the version need no display.
    switch (command_line::standardRequest(
        command_line::withoutQtOptions(command_line::fromArgv(argc, argv)).mid(1))) {
    case command_line::Standard::Help:
        say(stdout, help().chopped(1));
        return kClean;
    case command_line::Standard::Version:
        say(stdout, command_line::versionText(kProgram).chopped(1));
        return kClean;
    case command_line::Standard::None:
        break;
    }
    // Recognised only as the first argument, and with exactly one value after it. It runs before
    // any QApplication exists, so it needs no display.
    if (argc >= 2 && QByteArray(argv[1]) == "--preparar-servidor") {
        if (argc != 3) {
            return refuse(u"--preparar-servidor necesita una cadena de conexión y nada más."_s);
        }
        return prepareServer(QString::fromLocal8Bit(argv[2]));
    }
    // The window is chosen when there are no arguments or --ventana appears anywhere. For example,
    // "tecleaduras-acta --ventana A" opens the window with folder A read, while "tecleaduras-acta
    // A" runs as a command.
    bool window = argc == 1;
    for (int i = 1; i < argc; ++i) {
        window = window || QByteArray(argv[i]) == "--ventana";
    }
    const bool asCommand = !window;
    Command line;
    if (asCommand) {
        // Qt's own options are removed first, because QApplication, built later, consumes them and
        // the parser would otherwise call them unknown.
        if (const auto refused =
                line.parse(command_line::withoutQtOptions(command_line::fromArgv(argc, argv)))) {
            return *refused;
        }
        // No window is shown: the pages are drawn without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Constructed only after the command line was accepted. In command mode the offscreen platform
    // set above is already in the environment it reads.
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"tecleaduras-acta"_s);
    QApplication::setDesktopFileName(u"tecleaduras-acta"_s);
    QApplication::setApplicationVersion(command_line::versionNumber());
    // Held in a variable until main returns, so whatever install returns lives as long as the
    // application.
    const auto qtTranslations = translations::install();
    if (asCommand) {
        return command(line);
    }

    // The seam and the dialogs take the window as parent widget after it exists, since the window
    // itself is built from them.
    QtSeam seam;
    QtRecordDialogs dialogs;
    RecordWindow recordWindow(seam, dialogs);
    seam.setParentWidget(&recordWindow);
    dialogs.setParentWidget(&recordWindow);
    // In window mode the arguments are read by hand from what QApplication left. --ventana is
    // dropped, and the first --servidor and the first --tribunal are each removed together with
    // the value that follows them. Whatever remains is taken as folders.
    QStringList folders = QApplication::arguments().mid(1);
    folders.removeAll(u"--ventana"_s);
    QString server;
    if (const qsizetype at = folders.indexOf(u"--servidor"_s); at >= 0 && at + 1 < folders.size()) {
        server = folders.at(at + 1);
        folders.remove(at, 2);
    }
    QString tribunalPath;
    if (const qsizetype at = folders.indexOf(u"--tribunal"_s); at >= 0 && at + 1 < folders.size()) {
        tribunalPath = folders.at(at + 1);
        folders.remove(at, 2);
    }
    // Each setter is called only for a value that was given, so the window otherwise starts empty.
    if (!folders.isEmpty()) {
        recordWindow.setFolders(folders);
    }
    if (!tribunalPath.isEmpty()) {
        recordWindow.setTribunalFile(tribunalPath);
    }
    if (!server.isEmpty()) {
        recordWindow.setServer(server);
    }
    recordWindow.show();
    return app.exec();
}
