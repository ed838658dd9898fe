/*
 * Keeps the interface language: load() reads the stored choice, resolve() turns it into the locale
 * "en" or "ru", and each change of locale installs Qt's translations and emits changed. For the
 * system choice the locale comes from the injected list of desktop languages. setLanguage stores
 * the choice before resolving, while overrideLocale sets the locale without storing anything.
 */
#include "l10n/l10n.h"

#include <QLocale>
#include <QQmlEngine>

#include "l10n/toolkit_translations.h"
#include "storage/kv_store.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

const QString kLanguageKey = u"app_language"_s;

// Languages whose speakers get the Russian interface.
bool prefersRussian(const QString& code)
{
    static const QStringList codes{u"ru"_s, u"be"_s, u"kk"_s, u"ky"_s, u"tg"_s, u"uz"_s};
    return codes.contains(code);
}

} // namespace

QString appLanguageName(AppLanguage language)
{
    switch (language) {
    case AppLanguage::ru: return u"ru"_s;
    case AppLanguage::en: return u"en"_s;
    case AppLanguage::system: break;
    }
    return u"system"_s;
}

std::optional<AppLanguage> appLanguageFromName(const QString& name)
{
    // Names match exactly and case-sensitively, so "RU" gives nullopt.
    for (const AppLanguage language : kAppLanguages) {
        if (appLanguageName(language) == name)
            return language;
    }
    return std::nullopt;
}

L10n::L10n(SystemLanguages systemLanguages, QObject* parent)
    : QObject(parent), m_systemLanguages(std::move(systemLanguages))
{
}

L10n& L10n::instance()
{
    static L10n* l10n = [] {
        auto* created = new L10n(defaultSystemLanguages()); // lives for the process
        // Keeps the QML engine from deleting the singleton it receives through create().
        QQmlEngine::setObjectOwnership(created, QQmlEngine::CppOwnership);
        return created;
    }();
    return *l10n;
}

L10n* L10n::create(QQmlEngine*, QJSEngine*)
{
    return &instance();
}

L10n::SystemLanguages L10n::defaultSystemLanguages()
{
    return [] { return QLocale::system().uiLanguages(); };
}

AppLocalizations& L10n::s() const
{
    return lookupAppLocalizations(m_locale);
}

void L10n::load()
{
    const std::optional<QString> stored = KvStore::instance().getString(kLanguageKey);
    // An unknown stored name falls back to system, the same as a missing one.
    m_language = stored ? appLanguageFromName(*stored).value_or(AppLanguage::system) : AppLanguage::system;
    resolve();
    // The language in force may be the initial one, which nothing installed yet.
    installToolkitTranslations(m_locale);
}

void L10n::setLanguage(AppLanguage language)
{
    if (language == m_language)
        return;
    // The system choice is stored as the key's absence, which load() reads back as system.
    if (language == AppLanguage::system)
        KvStore::instance().remove(kLanguageKey);
    else
        KvStore::instance().setString(kLanguageKey, appLanguageName(language));
    m_language = language;
    // resolve() emits only when the locale moves. When it does not, this emits once so that
    // listeners still see the new choice.
    if (!resolve())
        Q_EMIT changed(); // the picker shows the new choice
}

void L10n::setLanguage(const QString& name)
{
    if (const auto language = appLanguageFromName(name))
        setLanguage(*language);
}

bool L10n::resolve()
{
    QString candidate;
    switch (m_language) {
    case AppLanguage::ru: candidate = u"ru"_s; break;
    case AppLanguage::en: candidate = u"en"_s; break;
    case AppLanguage::system: candidate = systemLocale(); break;
    }
    // For example, going from ru to system on a Russian desktop keeps "ru", so nothing is
    // reinstalled and no signal is sent.
    if (candidate == m_locale)
        return false;
    m_locale = candidate;
    installToolkitTranslations(m_locale);
    Q_EMIT changed();
    return true;
}

void L10n::overrideLocale(const QString& locale)
{
    if ((locale != u"en" && locale != u"ru") || locale == m_locale)
        return;
    m_locale = locale;
    installToolkitTranslations(m_locale);
    Q_EMIT changed();
}

QString L10n::systemLocale() const
{
    // Entries are checked in preference order, and the first that maps to Russian or English wins;
    // a list with neither gives "en".
    for (const QString& locale : m_systemLanguages()) {
        const QString code = normalizedLanguageCode(locale);
        if (prefersRussian(code))
            return u"ru"_s;
        if (code == u"en")
            return u"en"_s;
    }
    return u"en"_s;
}

} // namespace norv
