// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own translations and the C library's locale, set once at start.
#include "widgets/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>

#include <clocale>

Q_LOGGING_CATEGORY(lcTranslations, "tecleaduras.translations")

namespace translations {

std::unique_ptr<QTranslator> install(const QLocale &locale)
{
    std::setlocale(LC_ALL, "");
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCInfo(lcTranslations) << "no Qt translation for" << locale.uiLanguages() << "in" << folder;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

} // namespace translations
