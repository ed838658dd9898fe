/*
 * Sets the default QLocale and swaps in Qt's own catalogue for a locale, removing the previous
 * translator; a repeated call for the same locale does nothing.
 */
#include "l10n/toolkit_translations.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace norv {

void installToolkitTranslations(const QString& locale)
{
    // At most one translator from here is installed at a time.
    static std::unique_ptr<QTranslator> installed;
    static QString installedFor;
    if (installedFor == locale)
        return;
    installedFor = locale;
    QLocale::setDefault(QLocale(locale));
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // Qt's texts are English already.
    if (locale == u"en" || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    // When no catalogue loads, none is installed and Qt's texts stay English.
    if (translator->load(QLocale(locale), u"qt"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        installed = std::move(translator);
    }
}

} // namespace norv
