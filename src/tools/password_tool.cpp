// SPDX-License-Identifier: GPL-3.0-or-later
// tecleaduras-clave: turns an administrator password into the settings line that
// Tecleaduras.ini needs. At a terminal it asks twice without showing what is typed;
// otherwise (a pipe, a script) it reads one line from standard input. Only the
// hash is printed; the password is never written anywhere.
#include "core/command_line.h"
#include "core/password/admin_password.h"

#include <QString>
#include <QStringDecoder>

#include <csignal>
#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// The terminal settings to put back if the user interrupts while echo is off. A
// signal handler can reach nothing else.
termios g_saved{};
volatile std::sig_atomic_t g_echoOff = 0;

void restoreAndExit(int sig)
{
    if (g_echoOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    }
    const char nl = '\n';
    [[maybe_unused]] const auto n = write(STDERR_FILENO, &nl, 1);
    _exit(128 + sig);
}

// No one types a longer password; a longer input is a mistake (a file given by
// error, an endless stream) and is not held in memory.
constexpr std::size_t kMaxBytes = 1024;

enum class Read
{
    nothing,
    line,
    tooLong
};

// One line without its line end (LF, or CR LF from a file made on Windows).
Read readLine(std::string &line)
{
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n') {
            break;
        }
        if (line.size() > kMaxBytes) {
            return Read::tooLong;
        }
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.size() > kMaxBytes) {
        return Read::tooLong;
    }
    return any ? Read::line : Read::nothing;
}

Read readHidden(const char *prompt, std::string &line)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios quiet = g_saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    g_echoOff = 1;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    const Read read = readLine(line);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    g_echoOff = 0;
    return read;
}

void wipe(std::string &s)
{
    volatile char *p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) {
        p[i] = 0;
    }
    s.clear();
}

const char *const kProgram = "tecleaduras-clave";

QString help()
{
    using namespace Qt::StringLiterals;
    return command_line::helpText(
        {.usage = {u"tecleaduras-clave"_s, u"echo CONTRASEÑA | tecleaduras-clave"_s},
         .description = u"Pide la contraseña de administración (dos veces, sin mostrarla) y "
                        "escribe la línea clave_administracion=... que se pega en la sección "
                        "[Settings] de Tecleaduras.ini. Sin terminal, lee la contraseña de la "
                        "primera línea de la entrada estándar. Solo se escribe su resumen "
                        "Argon2id, nunca la contraseña."_s,
         .epilogue = u"Estado de salida: 0 si se ha escrito la línea, 1 si no se ha leído una "
                     "contraseña válida, 2 si la línea de órdenes no es correcta."_s});
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = command_line::fromArgv(argc, argv).mid(1);
    switch (command_line::standardRequest(arguments)) {
    case command_line::Standard::Help:
        std::fputs(qPrintable(help()), stdout);
        return 0;
    case command_line::Standard::Version:
        std::fputs(qPrintable(command_line::versionText(QLatin1StringView(kProgram))), stdout);
        return 0;
    case command_line::Standard::None:
        break;
    }
    if (!arguments.isEmpty()) {
        const QString &first = arguments.first();
        const QString why =
            first.startsWith(u'-')
                ? QStringLiteral("Opción desconocida: «%1».").arg(first)
                : QStringLiteral("El programa no admite argumentos: sobra «%1».").arg(first);
        std::fputs(qPrintable(command_line::refusal(QLatin1StringView(kProgram), why)), stderr);
        return command_line::kExitUsage;
    }

    std::string password;
    Read read = Read::nothing;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_saved) == 0) {
        std::signal(SIGINT, restoreAndExit);
        std::signal(SIGTERM, restoreAndExit);
        std::signal(SIGHUP, restoreAndExit);
        std::string again;
        read = readHidden("Contraseña de administración: ", password);
        if (read == Read::line) {
            read = readHidden("Repita la contraseña: ", again);
            if (read == Read::line && password != again) {
                wipe(again);
                wipe(password);
                std::fputs("Las contraseñas no coinciden.\n", stderr);
                return 1;
            }
        }
        wipe(again);
    } else {
        read = readLine(password);
    }
    if (read == Read::nothing) {
        std::fputs("No se ha leído ninguna contraseña.\n", stderr);
        return 1;
    }
    if (read == Read::tooLong) {
        wipe(password);
        std::fprintf(stderr, "La contraseña no puede tener más de %zu bytes.\n", kMaxBytes);
        return 1;
    }

    // A file saved by a Windows editor may start with a byte-order mark.
    if (password.starts_with("\xEF\xBB\xBF")) {
        password.erase(0, 3);
    }
    if (password.empty()) {
        std::fputs("La contraseña no puede estar vacía.\n", stderr);
        return 1;
    }
    // The program hashes what the administrator types as UTF-8: bytes in another
    // encoding would give a hash that no typed password ever matches.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(QByteArrayView(password.data(), static_cast<qsizetype>(password.size())));
    wipe(password);
    if (utf8.hasError()) {
        text.fill(u'\0');
        std::fputs("La contraseña no está en UTF-8. Escríbala en un terminal o en un fichero "
                   "con la codificación UTF-8.\n",
                   stderr);
        return 1;
    }
    const QString hashed = admin_password::hash(text);
    text.fill(u'\0');
    if (hashed.isEmpty()) {
        std::fputs("No se ha podido calcular el resumen de la contraseña.\n", stderr);
        return 1;
    }
    std::printf("clave_administracion=%s\n", qPrintable(hashed));
    return 0;
}
