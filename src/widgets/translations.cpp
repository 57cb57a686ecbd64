// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own Spanish translations and the C library's locale, set once at start.
#include "widgets/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>

#include <clocale>

Q_LOGGING_CATEGORY(lcTranslations, "tecleaduras.translations")

namespace translations {

namespace {

// Qt 6 moved the file dialog's type texts ("Folder", "Drive", "File") to a context
// that the catalogues of Qt 6.4 do not translate yet; the same texts stand translated
// under the file dialog's own context, so they are looked up there when the new one has nothing.
class CatalogueWithOldContexts : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0) {
            text = QTranslator::translate("QFileDialog", sourceText, disambiguation, n);
        }
        return text;
    }
};

} // namespace

std::unique_ptr<QTranslator> install()
{
    std::setlocale(LC_ALL, "");
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    if (QLocale::system().language() == QLocale::C) {
        QLocale::setDefault(spanish);
        // Only the messages: the character set stays the environment's. A machine
        // without the Spanish locale keeps the C library's English texts.
        for (const char *name : {"es_ES.UTF-8", "es_ES.utf8"}) {
            if (std::setlocale(LC_MESSAGES, name)) {
                break;
            }
        }
    }
    std::unique_ptr<QTranslator> translator = std::make_unique<CatalogueWithOldContexts>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCWarning(lcTranslations) << "no Spanish Qt translation in" << folder
                                  << "(package qt6-translations-l10n): Qt's dialogs speak English";
        return nullptr;
    }
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

} // namespace translations
