#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "engine.h"
#include "l10n/l10n.h"
#include "main.h"
#include "storage/kv_store.h"
#include "test_support.h"

using namespace Qt::StringLiterals;

// A language chosen in an earlier run is in force before the window's QML
// is even created, so the first frame is drawn in it.
TEST(StartUp, OpensTheStoreAndLoadsTheLanguageBeforeTheWindow)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QString support = home.path() + u"/norv-vpn"_s;
    ASSERT_TRUE(QDir().mkpath(support));
    QFile store(support + u"/norv_store.json"_s);
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(R"({"app_language":"en"})");
    store.close();
    norv::KvStore::setInstance(nullptr);

    toolkit::Engine engine;
    bool created = false;
    QString localeAtCreation;
    QObject::connect(&engine.qml(), &QQmlApplicationEngine::objectCreated, [&](QObject* object, const QUrl&) {
        created = object != nullptr;
        localeAtCreation = norv::L10n::instance().locale();
    });
    testsupport::runTask(norv::appMain(engine));

    ASSERT_TRUE(created);
    EXPECT_EQ(localeAtCreation, u"en"_s);
    EXPECT_EQ(norv::L10n::instance().language(), norv::AppLanguage::en);
    EXPECT_EQ(norv::KvStore::instance().file(), support + u"/norv_store.json"_s);
}
