// SPDX-License-Identifier: GPL-3.0-or-later
// The D.N.I.'s standing in the results folder and the administrator's answer.
#include "widgets/retest_gate.h"

#include "core/safe_write.h"

#include "core/journal/journal_format.h"
#include "core/results_document.h"
#include "core/version.h"
#include "widgets/administrator.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

// What the D.N.I. typed already has in the results folder. The D.N.I. in a file's name
// is compared as a candidate, not as text (results_document::sameDni): "12345678z" is
// the candidate of "EXAMEN-12345678Z.txt", as a shared folder of a system that ignores
// letter case would take both names for one file anyway. A journal that cannot be read
// or checked, whatever lies under its name, counts too: what it holds is unknown.
journal::Standing RetestGate::standing(const QString &dni) const
{
    if (dni.isEmpty() || !results_document::checkDni(dni)) {
        return {}; // the start is refused for the D.N.I. itself
    }
    const QFileInfo resultsFile(
        results_document::path(m_settings.resultsDir, m_settings.resultsPrefix, dni));
    const QDir folder = resultsFile.absoluteDir();
    // What comes before the D.N.I. in the file's name (the prefix may name a folder too).
    const QString prefix = resultsFile.fileName().chopped(dni.size() + 4);
    const auto sameCandidate = [&](const QString &name, QLatin1StringView extension) {
        return name.size() >= prefix.size() + extension.size() &&
               name.startsWith(prefix, Qt::CaseInsensitive) &&
               name.endsWith(extension, Qt::CaseInsensitive) &&
               results_document::sameDni(
                   name.sliced(prefix.size(), name.size() - prefix.size() - extension.size()), dni);
    };
    QString results = resultsFile.absoluteFilePath();
    QString journalPath = journal::pathFor(results);
    for (const QString &name : folder.entryList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (sameCandidate(name, QLatin1StringView(".txt"))) {
            results = folder.filePath(name);
        } else if (sameCandidate(name, journal::kExtension)) {
            journalPath = folder.filePath(name);
        }
    }
    return journal::standingOf(results, journalPath, QDateTime::currentDateTime(),
                               QSysInfo::machineHostName());
}

RetestGate::Answer RetestGate::allow(const QString &dni)
{
    const journal::Standing there = standing(dni);
    const QString title = QString(version::kApplicationTitle);
    const QString where = QDir::toNativeSeparators(there.path);
    const QString workstation =
        there.workstation.isEmpty() ? QStringLiteral("(sin nombre)") : there.workstation;
    const QString since = there.since.toLocalTime().toString(QStringLiteral("HH:mm"));
    if (there.kind == journal::Standing::Kind::InProgress) {
        // Never two tests of one D.N.I. at once, whatever the password.
        const QString text =
            QStringLiteral("No se puede iniciar la prueba: el D.N.I. %1 tiene una prueba en "
                           "curso en el equipo %2 desde las %3 (última señal a las %4).\r\n"
                           "Diario: %5\r\n\r\nNo se puede empezar otra mientras esa siga "
                           "en curso, tampoco con la contraseña de administración.")
                .arg(dni, workstation, since,
                     there.lastSign.toLocalTime().toString(QStringLiteral("HH:mm:ss")), where);
        if (there.locked) {
            administrator::tell(
                m_seam, text + QStringLiteral("\r\nTermínela o cierre el programa en ese equipo."),
                MessageIcon::Exclamation);
            return Answer::RefusedAtDni;
        }
        // Nothing holds the journal, but it changed a moment ago: only the administrator,
        // who can look at that workstation, may say that its test was abandoned.
        if (m_seam.showMessage({text + QStringLiteral("\r\n\r\n¿Declarar abandonada la prueba "
                                                      "del equipo %1? Hágalo solo si ese "
                                                      "equipo ya no la está escribiendo.")
                                           .arg(workstation),
                                title, MessageButtons::YesNo, MessageIcon::Exclamation,
                                MessageAnswer::No}) != MessageAnswer::Yes) {
            return Answer::RefusedAtDni;
        }
        if (!administrator::agrees(
                m_seam, m_settings.adminPasswordHash,
                QStringLiteral("Para declarar abandonada la prueba del equipo %1 y repetirla, "
                               "contraseña de administración")
                    .arg(workstation))) {
            administrator::tell(
                m_seam,
                QStringLiteral("Contraseña incorrecta: la prueba del equipo %1 sigue como "
                               "estaba.")
                    .arg(workstation),
                MessageIcon::Exclamation);
            return Answer::Refused;
        }
        if (const Outcome declared = journal::declareAbandoned(there.path, workstation);
            !declared) {
            administrator::tell(m_seam, declared.error(), MessageIcon::Critical);
            return Answer::Refused;
        }
        return Answer::Allowed;
    }

    QString what;
    switch (there.kind) {
    case journal::Standing::Kind::CutOff:
        what = QStringLiteral("una prueba que no terminó (el programa se cerró durante la prueba), "
                              "empezada a las %1 en el equipo %2:\n%3")
                   .arg(since, workstation, where);
        break;
    case journal::Standing::Kind::Results:
        // Something planted under the name (a link, a pipe, a device, a folder) is named
        // as what it is, not dated as a results file.
        if (const Outcome regular = checkWritable(there.path); !regular) {
            what = QStringLiteral("con el nombre de su fichero de resultados hay algo que no lo es "
                                  "(%1):\n%2")
                       .arg(regular.error(), where);
        } else {
            what = QStringLiteral("un fichero de resultados del %1:\n%2")
                       .arg(there.since.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                            where);
        }
        break;
    default:
        what = there.problem.isEmpty()
                   ? QStringLiteral("un diario de una prueba anterior:\n%1").arg(where)
                   : QStringLiteral("un diario que no se puede leer ni comprobar:\n%1")
                         .arg(there.problem);
        break;
    }
    if (administrator::agrees(m_seam, m_settings.adminPasswordHash,
                              QStringLiteral("Ya existe un resultado de este D.N.I.: %1\n\n"
                                             "La prueba anterior se guardará como un intento "
                                             "anterior. Para repetir la prueba, contraseña de "
                                             "administración")
                                  .arg(what))) {
        return Answer::Allowed;
    }
    administrator::tell(
        m_seam,
        QStringLiteral("No se puede iniciar la prueba: ya existe un resultado del D.N.I. %1 "
                       "en\r\n%2\r\n\r\nSolo el administrador puede autorizar que se "
                       "repita.")
            .arg(dni, where),
        MessageIcon::Exclamation);
    return Answer::RefusedAtDni;
}
