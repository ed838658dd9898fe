#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;
using norv::AppLocalizations;
using norv::PluralCategory;

namespace {

std::vector<AppLocalizations*> catalogues()
{
    return {&norv::lookupAppLocalizations(u"en"_s), &norv::lookupAppLocalizations(u"ru"_s)};
}

// Calls a message with sample arguments: whole counts and marked texts.
QString invokeWithSamples(AppLocalizations* catalogue, const QMetaMethod& method, QStringList* samples)
{
    std::vector<qint64> counts;
    std::vector<QString> texts;
    counts.reserve(4);
    texts.reserve(4);
    std::array<QGenericArgument, 4> args{};
    for (int i = 0; i < method.parameterCount(); ++i) {
        if (method.parameterMetaType(i) == QMetaType::fromType<qint64>()) {
            counts.push_back(7 + i * 10); // 7, 17, 27, …: distinct and in the "many" or "other" forms
            args[size_t(i)] = Q_ARG(qint64, counts.back());
            *samples << QString::number(counts.back());
        } else {
            texts.push_back(u"<arg"_s + QString::number(i) + u" %1>"_s); // a placeholder inside stays unchanged
            args[size_t(i)] = Q_ARG(QString, texts.back());
            *samples << texts.back();
        }
    }
    QString result;
    const bool ok = method.invoke(catalogue, Qt::DirectConnection, Q_RETURN_ARG(QString, result), args[0], args[1],
                                  args[2], args[3]);
    EXPECT_TRUE(ok) << method.methodSignature().constData();
    return result;
}

} // namespace

// Every text exists in both languages: non-empty, with each argument in it.
TEST(AppLocalizations, EveryMessageIsCompleteInBothLanguages)
{
    const QMetaObject& meta = AppLocalizations::staticMetaObject;
    int texts = 0;
    int messages = 0;
    for (AppLocalizations* catalogue : catalogues()) {
        SCOPED_TRACE(catalogue->localeName().toStdString());
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i, ++texts) {
            const QMetaProperty property = meta.property(i);
            EXPECT_FALSE(property.read(catalogue).toString().isEmpty()) << property.name();
        }
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() != QMetaMethod::Method)
                continue;
            ++messages;
            QStringList samples;
            const QString text = invokeWithSamples(catalogue, method, &samples);
            EXPECT_FALSE(text.isEmpty()) << method.methodSignature().constData();
            QString rest = text;
            for (const QString& sample : samples)
                rest.remove(sample);
            EXPECT_FALSE(rest.contains(QRegularExpression(u"%\\d"_s)))
                << "a placeholder is left in " << qPrintable(text);
            for (const QString& sample : samples)
                EXPECT_TRUE(text.contains(sample)) << method.methodSignature().constData() << " lacks "
                                                   << qPrintable(sample) << ": " << qPrintable(text);
        }
    }
    EXPECT_GT(texts, 0);
    EXPECT_GT(messages, 0);
}

TEST(AppLocalizations, PluralCategories)
{
    const std::vector<std::pair<qint64, PluralCategory>> russian{
        {1, PluralCategory::one},   {2, PluralCategory::few},    {5, PluralCategory::many},
        {11, PluralCategory::many}, {21, PluralCategory::one},   {22, PluralCategory::few},
        {0, PluralCategory::many},  {112, PluralCategory::many}, {111, PluralCategory::many},
        {14, PluralCategory::many}, {104, PluralCategory::few},  {1001, PluralCategory::one},
    };
    for (const auto& [n, category] : russian)
        EXPECT_EQ(norv::pluralCategoryRu(n), category) << n;

    const std::vector<std::pair<qint64, PluralCategory>> english{
        {0, PluralCategory::other}, {1, PluralCategory::one}, {21, PluralCategory::other}, {2, PluralCategory::other}};
    for (const auto& [n, category] : english)
        EXPECT_EQ(norv::pluralCategoryEn(n), category) << n;
}

TEST(AppLocalizations, SharedMessages)
{
    const auto& en = norv::lookupAppLocalizations(u"en"_s);
    const auto& ru = norv::lookupAppLocalizations(u"ru"_s);
    const std::vector<std::pair<QString, QString>> cases{
        {en.fmtInDays(1), u"in 1 day"_s},
        {en.fmtInDays(0), u"in 0 days"_s},
        {en.fmtInHours(21), u"in 21 hours"_s},
        {en.fmtInMinutes(1), u"in 1 minute"_s},
        {en.subscriptionServers(2), u"Subscription · 2 servers"_s},
        {en.importSubscriptionAdded(1, u"Home %1"_s), u"Subscription “Home %1”: 1 server"_s},
        {en.importSubscriptionUpdated(5), u"Subscription updated: 5 servers"_s},
        {en.importSubscriptionLoadError(u"timeout"_s), u"Failed to load subscription: timeout"_s},
        {ru.fmtInDays(1), u"через 1 день"_s},
        {ru.fmtInDays(2), u"через 2 дня"_s},
        {ru.fmtInDays(5), u"через 5 дней"_s},
        {ru.fmtInHours(21), u"через 21 час"_s},
        {ru.fmtInHours(22), u"через 22 часа"_s},
        {ru.fmtInMinutes(11), u"через 11 минут"_s},
        {ru.fmtInMinutes(1), u"через 1 минуту"_s},
        {ru.fmtInMinutes(3), u"через 3 минуты"_s},
        {ru.subscriptionServers(0), u"Подписка · 0 серверов"_s},
        {ru.subscriptionServers(112), u"Подписка · 112 серверов"_s},
        {ru.importSubscriptionAdded(3, u"Дом"_s), u"Подписка «Дом»: 3 сервера"_s},
        {ru.importSubscriptionUpdated(21), u"Подписка обновлена: 21 сервер"_s},
        {ru.importSubscriptionLoadError(u"таймаут"_s), u"Ошибка загрузки подписки: таймаут"_s},
        {en.languageSystem(), u"System default"_s},
        {ru.languageSystem(), u"Как в системе"_s},
        {ru.languageRussian(), en.languageRussian()},
        {ru.languageEnglish(), en.languageEnglish()},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(AppLocalizations, LookupByNormalizedLanguage)
{
    EXPECT_EQ(norv::lookupAppLocalizations(u"en"_s).localeName(), u"en"_s);
    EXPECT_EQ(norv::lookupAppLocalizations(u"en_GB"_s).localeName(), u"en"_s);
    EXPECT_EQ(norv::lookupAppLocalizations(u"ru-RU"_s).localeName(), u"ru"_s);
    try {
        norv::lookupAppLocalizations(u"de-AT"_s);
        ADD_FAILURE() << "no error for de-AT";
    } catch (const std::invalid_argument& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"de-AT"_s)) << e.what();
    }

    const std::vector<std::pair<QString, QString>> codes{
        {u"iw"_s, u"he"_s},         {u"in"_s, u"id"_s}, {u"ru_RU.UTF-8"_s, u"ru"_s}, {u"en-US"_s, u"en"_s},
        {u"uz-Latn-UZ"_s, u"uz"_s}, {u"KK"_s, u"kk"_s}, {u"be_BY"_s, u"be"_s},
    };
    for (const auto& [locale, code] : codes)
        EXPECT_EQ(norv::normalizedLanguageCode(locale), code) << locale.toStdString();
}
