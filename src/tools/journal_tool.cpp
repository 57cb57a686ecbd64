// SPDX-License-Identifier: GPL-3.0-or-later
// tecleaduras-diario: the exam board's tool for the keystroke journal. It checks a
// results file against the keys its journal recorded, shows a journal's timeline and
// writes the results file of a test that was cut off. Exit codes: 0 done or in
// agreement, 1 a difference or a failure, 2 a wrong use of the command.
#include "core/command_line.h"
#include "core/journal/journal_replay.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTextStream>

#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// Exit codes: kAgrees also means the command was done, kDiffers also covers unreadable files and
// failures.
constexpr int kAgrees = 0;
constexpr int kDiffers = 1;
constexpr int kUsage = 2;

const QString kProgram = u"tecleaduras-diario"_s;

QString help()
{
    return command_line::helpText(
        {.usage = {u"tecleaduras-diario verificar RESULTADOS"_s,
                   u"tecleaduras-diario mostrar DIARIO"_s,
                   u"tecleaduras-diario recuperar DIARIO [--forzar]"_s},
         .description = u"El diario de pulsaciones de una prueba: comprueba un fichero de "
                        "resultados con él, enseña la prueba en el tiempo o escribe el fichero "
                        "de resultados de una prueba interrumpida."_s,
         .commands = {{u"verificar RESULTADOS"_s,
                       u"Comprueba el diario que está junto al fichero de resultados, reproduce "
                       "sus teclas y compara cada cifra y cada línea del fichero con la "
                       "reproducción."_s},
                      {u"mostrar DIARIO"_s,
                       u"Muestra la evolución de la prueba, con la hora local: pulsaciones por "
                       "minuto, errores seguidos, pausas de más de 5 segundos y las teclas que "
                       "ninguna mano escribió (inyectadas por un programa o a un ritmo "
                       "imposible)."_s},
                      {u"recuperar DIARIO"_s,
                       u"Escribe el fichero de resultados de una prueba interrumpida, tal como "
                       "estaba en el último suceso; una prueba de examen sin completar se "
                       "califica sobre el tiempo máximo entero."_s}},
         .options = {{u"--forzar"_s,
                      u"Con «recuperar», sobrescribe un fichero de resultados que ya existe."_s}},
         .epilogue = u"Estado de salida: 0 si todo coincide o se ha hecho, 1 si hay una "
                     "diferencia o un error, 2 si la orden no es correcta."_s});
}

QTextStream &out()
{
    // One stream per standard channel, built on first use and shared by every later call.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int usage(const QString &why)
{
    // Usage errors go to standard error and give exit code 2.
    err() << command_line::refusal(kProgram, why);
    return kUsage;
}

QString seconds(qint64 ms)
{
    // One decimal with the locale's separator: 65432 ms gives "65.4 s" or "65,4 s".
    return QLocale().toString(double(ms) / 1000, 'f', 1) + u" s"_s;
}

int show(const QString &path)
{
    const journal::Reading reading = journal::readFile(path);
    if (reading.problem && reading.problem->line == 0) {
        err() << journal::problemText(path, *reading.problem) << u'\n';
        return kDiffers;
    }
    const QString where = QDir::toNativeSeparators(path);
    out() << u"Diario: "_s << where << u'\n';
    for (const int line : reading.cutLines) {
        out() << u"Línea %1: final cortado de una ejecución anterior (no se usa).\n"_s.arg(line);
    }
    if (reading.droppedLine > 0) {
        out() << u"Línea %1: cortada a medio escribir (no se usa).\n"_s.arg(reading.droppedLine);
    }

    constexpr qint64 kPause = 5000;
    // Counts for one minute of a test, keyed in perMinute by ms / 60000: a key at 125000 ms falls
    // in minute 2, printed as "minuto 3"; std::map keeps the minutes in order.
    struct Minute
    {
        int hits = 0;
        int wrongKeys = 0; // keys, not the results' errors (one per run of wrong keys)
        int injected = 0;
    };
    std::map<qint64, Minute> perMinute;
    qint64 lastKeyMs = -1;
    // Length of the current run of wrong keys and the time of its first key.
    int run = 0;
    qint64 runStart = 0;
    // Prints the run only if there was one: one key in the singular, three keys from 12300 ms as
    // "3 teclas erróneas seguidas desde 12.3 s"; it always resets the run.
    const auto endRun = [&] {
        if (run == 1) {
            out() << u"  tecla errónea a %1\n"_s.arg(seconds(runStart));
        } else if (run > 1) {
            out() << u"  %1 teclas erróneas seguidas desde %2\n"_s.arg(run).arg(seconds(runStart));
        }
        run = 0;
    };
    // Hits and wrong keys of each minute of a test, shown when it ends or the journal does.
    const auto showMinutes = [&] {
        for (const auto &[minute, counts] : perMinute) {
            out() << u"  minuto %1: %2 aciertos, teclas erróneas: %3%4\n"_s.arg(minute + 1)
                         .arg(counts.hits)
                         .arg(counts.wrongKeys)
                         .arg(counts.injected > 0
                                  ? u", teclas inyectadas: %1"_s.arg(counts.injected)
                                  : QString());
        }
        perMinute.clear();
    };
    // The findings of a test, shown after its minutes.
    std::vector<rhythm::Finding> found;
    const auto showFindings = [&] {
        const QString text = journal::findingsText(found);
        if (!text.isEmpty()) {
            out() << u"  "_s << QString(text).replace(u"\n"_s, u"\n  "_s) << u'\n';
        }
        found.clear();
    };
    for (const journal::Entry &e : reading.entries) {
        if (e.type == "tecla") {
            const qint64 ms = e.number("ms");
            // A gap of more than 5000 ms between two keys of the same test is a pause: keys at
            // 10000 and 16500 ms give a pause of 6.5 s starting at 10.0 s.
            if (lastKeyMs >= 0 && ms - lastKeyMs > kPause) {
                out() << u"  pausa de %1 a partir de %2\n"_s.arg(seconds(ms - lastKeyMs),
                                                                 seconds(lastKeyMs));
            }
            lastKeyMs = ms;
            auto &minute = perMinute[ms / 60000];
            if (e.text("origen") == u"inyectada") {
                ++minute.injected;
            }
            if (e.text("v") == u"ok") {
                // A correct key adds its "peso" to the hits, not 1.
                minute.hits += int(e.number("peso"));
                // A correct key closes any run of wrong keys before it.
                endRun();
            } else {
                if (run == 0) {
                    runStart = ms;
                }
                ++run;
                ++minute.wrongKeys;
            }
            continue;
        }
        // Any entry that is not a key also ends a run, so a run never reaches across an event.
        endRun();
        if (e.type == "diario") {
            out() << u"Línea %1: %2, programa %3, modo %4, examen «%5»\n"_s.arg(e.line).arg(
                journal::localTime(e.text("hora")), e.text("version"), e.text("modo"),
                e.text("titulo"));
        } else if (e.type == "armado") {
            // A new test prints the minutes and findings of the previous one before its own
            // heading.
            showMinutes();
            showFindings();
            // The index of `e` comes from its address within reading.entries, which is valid
            // because the loop walks that vector by reference; the findings are kept until the
            // test ends.
            found =
                rhythm::findings(journal::keys(reading, std::size_t(&e - reading.entries.data())));
            // The next test's first key is not measured against the previous test's last key, so
            // no pause is reported between tests.
            lastKeyMs = -1;
            out() << u"Línea %1: %2, prueba preparada: D.N.I. %3, %4; %5 min; texto de %6 "
                     "caracteres (SHA-256 %7)\n"_s.arg(e.line)
                         .arg(journal::localTime(e.text("hora")), e.text("dni"), e.text("nombre"),
                              e.text("tiempo"))
                         .arg(e.text("texto").size())
                         .arg(e.text("sha256"));
            if (const Adaptation a = journal::adaptationOf(e); a.any()) {
                out() << u"    Adaptación concedida por el tribunal: %1\n"_s.arg(
                    adaptation::describe(a, std::int16_t(e.text("tiempo_base").toShort())));
            }
        } else if (e.type == "inicio") {
            out() << u"Línea %1: %2, primera tecla\n"_s.arg(e.line).arg(
                journal::localTime(e.text("hora")));
        } else if (e.type == "fin") {
            showMinutes();
            showFindings();
            out() << u"Línea %1: %2, fin (%3) a los %4 s\n"_s.arg(e.line).arg(
                journal::localTime(e.text("hora")), e.text("motivo"), e.text("s"));
        } else if (e.type == "resultados" || e.type == "recuperacion") {
            const QString what = e.type == "resultados" ? u"resultados"_s : u"recuperación"_s;
            // "ok" equal to 1 means the file was written; any other value prints the recorded
            // error.
            out() << (e.number("ok") == 1
                          ? u"Línea %1: %2, %3 escritos en «%4» (SHA-256 %5)\n"_s.arg(e.line).arg(
                                journal::localTime(e.text("hora")), what, e.text("fichero"),
                                e.text("sha256"))
                          : u"Línea %1: %2, %3 NO escritos: %4\n"_s.arg(e.line).arg(
                                journal::localTime(e.text("hora")), what, e.text("error")));
        } else if (e.type == "impresion") {
            out() << u"Línea %1: %2, impresión %3 (%4 hechas)\n"_s.arg(e.line).arg(
                journal::localTime(e.text("hora")),
                e.number("ok") == 1 ? u"correcta"_s : e.text("error"), e.text("cuenta"));
        } else if (e.type == "cierre") {
            out() << u"Línea %1: %2, intento de cierre: %3\n"_s.arg(e.line).arg(
                journal::localTime(e.text("hora")), e.text("decision"));
        } else if (e.type == "rechazo") {
            out() << u"Línea %1: %2, inicio rechazado: %3\n"_s.arg(e.line).arg(
                journal::localTime(e.text("hora")), e.text("mensaje"));
        }
    }
    // The journal may end in the middle of a test without a "fin", so the last run, minutes and
    // findings are printed here.
    endRun();
    showMinutes();
    showFindings();
    // Everything read before a later problem has been shown; the problem itself still makes the
    // exit code 1.
    if (reading.problem) {
        err() << u"Línea %1: %2.\n"_s.arg(reading.problem->line).arg(reading.problem->message);
        return kDiffers;
    }
    return kAgrees;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Help and version requests are answered before any other argument is checked.
    switch (command_line::standardRequest(args)) {
    case command_line::Standard::Help:
        out() << help();
        return kAgrees;
    case command_line::Standard::Version:
        out() << command_line::versionText(kProgram);
        return kAgrees;
    case command_line::Standard::None:
        break;
    }
    // --forzar is taken from anywhere in the arguments, and repeating it is allowed; every other
    // argument starting with '-' is refused.
    const bool force = args.removeAll(u"--forzar"_s) > 0;
    for (const QString &arg : args) {
        if (arg.startsWith(u'-')) {
            return usage(u"Opción desconocida: «%1»."_s.arg(arg));
        }
    }
    // After the option is removed, exactly one command and one file must remain.
    if (args.size() != 2) {
        return usage(u"Se esperan una orden y un fichero."_s);
    }
    const QString &command = args[0];
    const QString &path = args[1];
    // The option is checked against the command before any file is read.
    if (force && command != u"recuperar") {
        return usage(u"--forzar solo vale para «recuperar»."_s);
    }
    if (command == u"verificar") {
        const journal::Verification v = journal::verify(path);
        (v.agrees ? out() : err()) << v.message << u'\n';
        return v.agrees ? kAgrees : kDiffers;
    }
    if (command == u"mostrar") {
        return show(path);
    }
    if (command == u"recuperar") {
        QString written;
        // On success, `written` receives the path of the results file that was written.
        const Outcome done = journal::recover(path, force, &written);
        if (!done) {
            err() << done.error() << u'\n';
            return kDiffers;
        }
        out() << u"Fichero de resultados recuperado: "_s << QDir::toNativeSeparators(written)
              << u'\n';
        return kAgrees;
    }
    return usage(u"Orden desconocida: «%1»."_s.arg(command));
}
