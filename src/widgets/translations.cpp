// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own translations and the C library's locale, set once at start.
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

std::unique_ptr<QTranslator> install(const QLocale &locale)
{
    std::setlocale(LC_ALL, "");
    std::unique_ptr<QTranslator> translator = std::make_unique<CatalogueWithOldContexts>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCInfo(lcTranslations) << "no Qt translation for" << locale.uiLanguages() << "in" << folder;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

} // namespace translations
