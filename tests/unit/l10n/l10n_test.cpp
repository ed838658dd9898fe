#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "l10n/l10n.h"
#include "storage/kv_store.h"

using namespace Qt::StringLiterals;
using norv::AppLanguage;
using norv::KvStore;
using norv::L10n;

namespace {

class L10nTest : public ::testing::Test {
protected:
    void SetUp() override { KvStore::setInstance(KvStore::open(dir.path() + u"/norv_store.json"_s, {})); }
    void TearDown() override { KvStore::setInstance(nullptr); }

    static L10n::SystemLanguages languages(QStringList list)
    {
        return [list] { return list; };
    }

    KvStore& store() { return KvStore::instance(); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(L10nTest, SystemLanguagesResolveInOrder)
{
    const std::vector<std::pair<QStringList, QString>> cases{
        {{u"de"_s, u"kk"_s, u"en"_s}, u"ru"_s}, // Kazakh comes before English
        {{u"de"_s, u"en"_s, u"ru"_s}, u"en"_s}, // the walk stops at English
        {{u"fr"_s}, u"en"_s},
        {{}, u"en"_s},
        {{u"ru-RU"_s, u"ru"_s}, u"ru"_s},
        {{u"uz-Latn-UZ"_s}, u"ru"_s},
        {{u"be_BY"_s, u"en"_s}, u"ru"_s},
        {{u"ky"_s}, u"ru"_s},
        {{u"tg"_s}, u"ru"_s},
        {{u"en-GB"_s, u"ru"_s}, u"en"_s},
        {{u"iw"_s, u"ru"_s}, u"ru"_s}, // Hebrew, under its old code, is skipped
    };
    for (const auto& [system, expected] : cases)
        EXPECT_EQ(L10n(languages(system)).systemLocale(), expected) << system.join(u',').toStdString();
}

TEST_F(L10nTest, LoadReadsTheSavedChoice)
{
    struct Case {
        std::optional<QString> stored;
        AppLanguage language;
        QString locale;
    };
    const std::vector<Case> cases{
        {std::nullopt, AppLanguage::system, u"en"_s}, {u"de"_s, AppLanguage::system, u"en"_s},
        {u"ru"_s, AppLanguage::ru, u"ru"_s},          {u"en"_s, AppLanguage::en, u"en"_s},
        {u"system"_s, AppLanguage::system, u"en"_s},
    };
    for (const auto& c : cases) {
        if (c.stored)
            store().setString(u"app_language"_s, *c.stored);
        else
            store().remove(u"app_language"_s);
        L10n l10n(languages({u"fr"_s}));
        EXPECT_EQ(l10n.locale(), u"ru"_s); // before load
        l10n.load();
        EXPECT_EQ(l10n.language(), c.language) << c.stored.value_or(u"none"_s).toStdString();
        EXPECT_EQ(l10n.locale(), c.locale);
        EXPECT_EQ(l10n.s().localeName(), c.locale);
    }
}

TEST_F(L10nTest, SetLanguageStoresTheChoiceAndNotifiesOnce)
{
    L10n l10n(languages({u"ru-RU"_s}));
    l10n.load();
    ASSERT_EQ(l10n.locale(), u"ru"_s);
    QSignalSpy spy(&l10n, &L10n::changed);

    // Russian is in force already: only the choice changes.
    l10n.setLanguage(AppLanguage::ru);
    EXPECT_EQ(store().getString(u"app_language"_s), u"ru"_s);
    EXPECT_EQ(l10n.locale(), u"ru"_s);
    EXPECT_EQ(spy.count(), 1);

    l10n.setLanguage(AppLanguage::ru);
    EXPECT_EQ(spy.count(), 1);

    l10n.setLanguage(u"en"_s);
    EXPECT_EQ(store().getString(u"app_language"_s), u"en"_s);
    EXPECT_EQ(l10n.locale(), u"en"_s);
    EXPECT_EQ(l10n.s().fmtExpired(), u"Expired"_s);
    EXPECT_EQ(spy.count(), 2);

    l10n.setLanguage(u"klingon"_s);
    EXPECT_EQ(spy.count(), 2);

    l10n.setLanguage(AppLanguage::system);
    EXPECT_FALSE(store().contains(u"app_language"_s));
    EXPECT_EQ(l10n.locale(), u"ru"_s);
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(L10nTest, ResolveFollowsTheDesktopOnlyForSystem)
{
    QStringList system{u"de"_s};
    L10n l10n([&system] { return system; });
    l10n.load();
    EXPECT_EQ(l10n.locale(), u"en"_s);

    QSignalSpy spy(&l10n, &L10n::changed);
    system = {u"ru"_s};
    EXPECT_TRUE(l10n.resolve());
    EXPECT_EQ(l10n.locale(), u"ru"_s);
    EXPECT_FALSE(l10n.resolve());
    EXPECT_EQ(spy.count(), 1);

    l10n.setLanguage(AppLanguage::en);
    system = {u"kk"_s};
    EXPECT_FALSE(l10n.resolve());
    EXPECT_EQ(l10n.locale(), u"en"_s);
}

TEST_F(L10nTest, OverrideLocaleLeavesTheSavedChoiceAlone)
{
    L10n l10n(languages({u"ru"_s}));
    l10n.load();
    QSignalSpy spy(&l10n, &L10n::changed);
    l10n.overrideLocale(u"en"_s);
    EXPECT_EQ(l10n.locale(), u"en"_s);
    EXPECT_EQ(l10n.s().fmtExpired(), u"Expired"_s);
    EXPECT_EQ(l10n.language(), AppLanguage::system);
    EXPECT_FALSE(store().contains(u"app_language"_s));
    EXPECT_EQ(spy.count(), 1);

    l10n.overrideLocale(u"de"_s);
    l10n.overrideLocale(u"en"_s);
    EXPECT_EQ(l10n.locale(), u"en"_s);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(L10nTest, LoadNeedsTheStore)
{
    KvStore::setInstance(nullptr);
    L10n l10n(languages({}));
    EXPECT_THROW(l10n.load(), std::logic_error);
}

TEST_F(L10nTest, QmlBindingsFollowTheLanguage)
{
    L10n::instance().load();
    L10n::instance().setLanguage(AppLanguage::ru);

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Norv
        Item {
            property string label: L10n.s.languageSystem
            property string days: L10n.s.fmtInDays(5)
            property string choice: L10n.language
        }
    )",
                      QUrl(u"qrc:/l10n_test.qml"_s));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("label").toString(), u"Как в системе"_s);
    EXPECT_EQ(object->property("days").toString(), u"через 5 дней"_s);

    L10n::instance().setLanguage(AppLanguage::en);
    EXPECT_EQ(object->property("label").toString(), u"System default"_s);
    EXPECT_EQ(object->property("days").toString(), u"in 5 days"_s);
    EXPECT_EQ(object->property("choice").toString(), u"en"_s);
}
