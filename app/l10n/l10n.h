#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "l10n/app_localizations.h"

class QQmlEngine;
class QJSEngine;

namespace norv {

// The user's language choice; `system` follows the desktop's languages.
enum class AppLanguage { system, ru, en };

inline constexpr std::array<AppLanguage, 3> kAppLanguages{AppLanguage::system, AppLanguage::ru, AppLanguage::en};

// "system", "ru", "en": the name that is stored.
QString appLanguageName(AppLanguage language);
std::optional<AppLanguage> appLanguageFromName(const QString& name);

// Decides which interface language is in force, remembers the choice under
// "app_language" in the settings store, and says `changed` when either the
// choice or the language in force changes.
class L10n : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString language READ languageName NOTIFY changed)
    Q_PROPERTY(QString locale READ locale NOTIFY changed)
    Q_PROPERTY(norv::AppLocalizations* s READ sPointer NOTIFY changed)

public:
    // The desktop's preferred languages, most preferred first.
    using SystemLanguages = std::function<QStringList()>;

    // Not default-constructible on purpose: Qt 6.4 would then build a second
    // instance for QML instead of calling create().
    explicit L10n(SystemLanguages systemLanguages, QObject* parent = nullptr);

    static L10n& instance();
    static L10n* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    static SystemLanguages defaultSystemLanguages();

    AppLanguage language() const { return m_language; }
    QString languageName() const { return appLanguageName(m_language); }
    // "en" or "ru"; Russian until load() runs.
    const QString& locale() const { return m_locale; }
    // The catalogue of the language in force.
    AppLocalizations& s() const;

    // Reads the saved choice and resolves; the settings store must be open.
    void load();
    void setLanguage(AppLanguage language);
    // For QML: "system", "ru" or "en"; other names are ignored.
    Q_INVOKABLE void setLanguage(const QString& name);
    // Re-reads the desktop's languages when the choice is `system`; the
    // application root calls it when they change. True when the language in
    // force changed.
    bool resolve();
    // English or Russian from the desktop's languages.
    QString systemLocale() const;
    // Puts "en" or "ru" in force for this process without touching the saved
    // choice: the language option of command-line tools. Other names are ignored.
    void overrideLocale(const QString& locale);

Q_SIGNALS:
    void changed();

private:
    AppLocalizations* sPointer() const { return &s(); }

    SystemLanguages m_systemLanguages;
    AppLanguage m_language = AppLanguage::system;
    QString m_locale = QStringLiteral("ru");
};

} // namespace norv
