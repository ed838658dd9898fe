/*
 * Implements the helpers behind every catalogue: one-pass placeholder filling, the English and
 * Russian plural rules and the plural pickers built on them, and locale lookup.
 * normalizedLanguageCode reduces a locale to a language code, and lookupAppLocalizations maps that
 * code to one of two static catalogues or throws.
 */
#include "l10n/app_localizations.h"

#include <stdexcept>

#include <QLocale>
#include <QQmlEngine>
#include <QRegularExpression>

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_ru.h"

using namespace Qt::StringLiterals;

namespace norv {

QString AppLocalizations::withValues(const QString& text, const QStringList& values)
{
    // A percent sign and one digit, so only %0 to %9 are placeholders, and “%12” is %1 followed by
    // a literal 2.
    static const QRegularExpression placeholder(u"%(\\d)"_s);
    QString result;
    qsizetype done = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(done, match.capturedStart() - done);
        // QStringList::value yields an empty string for an index out of range, so %0 and any %N
        // past the list vanish. “%1 at %3” with {"a","b"} gives “a at ”.
        result += values.value(match.captured(1).toInt() - 1);
        done = match.capturedEnd();
    }
    return result + text.mid(done);
}

PluralCategory pluralCategoryEn(qint64 n)
{
    return n == 1 ? PluralCategory::one : PluralCategory::other;
}

PluralCategory pluralCategoryRu(qint64 n)
{
    const qint64 abs = n < 0 ? -(n + 1) + 1 : n; // no overflow at the minimum
    const qint64 mod10 = abs % 10;
    const qint64 mod100 = abs % 100;
    // 1, 21 and 101 are one; 11 and 111 are not.
    if (mod10 == 1 && mod100 != 11)
        return PluralCategory::one;
    // 2, 23 and 104 are few; 12–14, 0, 5 and 20 end as many.
    if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14))
        return PluralCategory::few;
    return PluralCategory::many;
}

QString AppLocalizationsEn::plural(qint64 n, QStringView one, QStringView other)
{
    return (pluralCategoryEn(n) == PluralCategory::one ? one : other).toString().arg(n);
}

QString AppLocalizationsRu::plural(qint64 n, QStringView one, QStringView few, QStringView many)
{
    if (n == 1)
        return one.toString().arg(n);
    switch (pluralCategoryRu(n)) {
    case PluralCategory::one: return one.toString().arg(n);
    case PluralCategory::few: return few.toString().arg(n);
    default: return many.toString().arg(n);
    }
}

QString normalizedLanguageCode(const QString& locale)
{
    // Cuts at the first -, _, . or @, so “ru_RU.UTF-8” and “ru-RU” both give “ru”.
    const QString code = locale.section(QRegularExpression(u"[-_.@]"_s), 0, 0).toLower();
    const QLocale::Language language = QLocale::codeToLanguage(code);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code;
    const QString current = QLocale::languageToCode(language, QLocale::ISO639Part1);
    return current.isEmpty() ? QLocale::languageToCode(language) : current;
}

AppLocalizations& lookupAppLocalizations(const QString& locale)
{
    static AppLocalizationsEn en;
    static AppLocalizationsRu ru;
    // Initializing a static with the lambda's result runs the ownership calls once, on the first
    // lookup.
    static const bool owned = [] {
        // Shared with QML, which must never delete them.
        QQmlEngine::setObjectOwnership(&en, QQmlEngine::CppOwnership);
        QQmlEngine::setObjectOwnership(&ru, QQmlEngine::CppOwnership);
        return true;
    }();
    Q_UNUSED(owned);

    const QString code = normalizedLanguageCode(locale);
    if (code == u"en")
        return en;
    if (code == u"ru")
        return ru;
    throw std::invalid_argument(
        (u"AppLocalizations: unsupported locale \"%1\"; the catalogue has English and Russian only"_s.arg(locale))
            .toStdString());
}

} // namespace norv
