// SPDX-License-Identifier: GPL-3.0-or-later
// tecleaduras-acta: the tribunal's record of an exam. Without arguments (or with
// --ventana and folders) it opens the record's window; with folders it reads them as a command,
// writes the CSV and the PDF asked for, and tells by its exit status whether problems were found.
#include "core/record/record.h"
#include "platform/qt_seam.h"
#include "widgets/record/record_dialogs.h"
#include "widgets/record/record_pages.h"
#include "widgets/record/record_window.h"

#include "core/safe_write.h"
#include "widgets/translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLocale>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

enum Exit
{
    kClean = 0,
    kProblems = 1,
    kUsage = 2,
    kNotWritten = 3
};

void say(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

// A bar on the terminal, redrawn only when the shown percentage moves.
class ProgressBar
{
public:
    ProgressBar() : m_shown(isatty(STDERR_FILENO) == 1) {}

    void operator()(int done, int total)
    {
        if (!m_shown || total < 200) {
            return;
        }
        const int percent = int(qint64(done) * 100 / total);
        if (percent == m_percent) {
            return;
        }
        m_percent = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\rLeyendo resultados [%s%s] %3d %% (%d/%d)",
                     QByteArray(filled, '#').constData(),
                     QByteArray(kWidth - filled, '.').constData(), percent, done, total);
        if (done == total) {
            std::fputc('\n', stderr);
        }
        std::fflush(stderr);
    }

private:
    bool m_shown;
    int m_percent = -1;
};

int command(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Acta del tribunal: lee los ficheros de resultados de una o varias carpetas, los "
        "comprueba (también con su diario de teclas) y escribe la tabla en CSV y el acta en "
        "PDF. Las carpetas solo se leen.\n\nEstado de salida: 0 sin problemas, 1 se "
        "encontraron problemas, 2 error de uso, 3 no se pudo escribir una salida."_s);
    const QCommandLineOption help({u"h"_s, u"help"_s, u"ayuda"_s}, u"Muestra esta ayuda."_s);
    const QCommandLineOption csv(u"csv"_s, u"Escribe la tabla en <fichero> CSV."_s, u"fichero"_s);
    const QCommandLineOption pdf(u"pdf"_s, u"Escribe el acta en <fichero> PDF."_s, u"fichero"_s);
    const QCommandLineOption order(u"orden"_s,
                                   u"Orden de los candidatos: dni (por defecto) o nota."_s,
                                   u"dni|nota"_s, u"dni"_s);
    parser.addOption(help);
    parser.addOption(csv);
    parser.addOption(pdf);
    parser.addOption(order);
    parser.addOption({u"ventana"_s, u"Abre la ventana con las carpetas dadas."_s});
    parser.addPositionalArgument(u"CARPETA"_s, u"Carpeta de resultados de un aula."_s,
                                 u"CARPETA..."_s);
    if (!parser.parse(arguments)) {
        say(stderr, parser.errorText() + u"\nUse --help para ver las opciones."_s);
        return kUsage;
    }
    if (parser.isSet(help)) {
        say(stdout, parser.helpText());
        return kClean;
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.isEmpty()) {
        say(stderr, u"Falta la carpeta de resultados. Use --help para ver las opciones."_s);
        return kUsage;
    }
    const QString orderText = parser.value(order);
    if (orderText != u"dni" && orderText != u"nota") {
        say(stderr, u"Orden desconocido «%1»: use dni o nota."_s.arg(orderText));
        return kUsage;
    }
    const record::Order chosen = orderText == u"nota" ? record::Order::Grade : record::Order::Dni;
    for (const QCommandLineOption &output : {csv, pdf}) {
        if (!parser.isSet(output)) {
            continue;
        }
        if (const auto why = record::outputProblem(parser.value(output), folders)) {
            say(stderr, *why);
            return kUsage;
        }
    }

    ProgressBar bar;
    const record::Record r = record::collect(folders, std::ref(bar));
    const record::Summary s = r.summary();
    say(stdout, u"%1 — %2"_s.arg(r.title, r.date));
    say(stdout,
        u"Candidatos: %1; aprobados: %2; suspensos: %3; pendientes: %4. Nota final "
        "media: %5; mediana: %6."_s.arg(QString::number(s.candidates), QString::number(s.passed),
                                        QString::number(s.failed), QString::number(s.undecided),
                                        record::number(s.mean), record::number(s.median)));
    for (const record::Issue &issue : r.issues) {
        say(stdout, issue.kindText() + u": "_s + issue.message);
    }

    int status = r.hasProblems() ? kProblems : kClean;
    const auto write = [&](const QCommandLineOption &option, const QByteArray &bytes) {
        const QString path = parser.value(option);
        if (const auto why = writeWhole(path, bytes)) {
            say(stderr,
                u"No se pudo escribir «%1»: %2."_s.arg(QDir::toNativeSeparators(path), *why));
            status = kNotWritten;
        }
    };
    if (parser.isSet(csv)) {
        std::vector<record::Candidate> candidates = r.candidates;
        record::sort(candidates, chosen);
        write(csv, record::csv(candidates));
    }
    if (parser.isSet(pdf)) {
        write(pdf, record_pages::pdf(r, chosen));
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    bool window = argc == 1;
    for (int i = 1; i < argc; ++i) {
        window = window || QByteArray(argv[i]) == "--ventana";
    }
    const bool asCommand = !window;
    if (asCommand) {
        // No window is shown: the pages are drawn without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"tecleaduras-acta"_s);
    QApplication::setApplicationVersion(u"1.0.28"_s);
    const auto qtTranslations = translations::install(QLocale::system());
    if (asCommand) {
        return command(QApplication::arguments());
    }

    QtSeam seam;
    QtRecordDialogs dialogs;
    RecordWindow recordWindow(seam, dialogs);
    seam.setParentWidget(&recordWindow);
    dialogs.setParentWidget(&recordWindow);
    QStringList folders = QApplication::arguments().mid(1);
    folders.removeAll(u"--ventana"_s);
    if (!folders.isEmpty()) {
        recordWindow.setFolders(folders);
    }
    recordWindow.show();
    return app.exec();
}
