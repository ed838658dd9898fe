// The real app, as a new user meets it: started empty at a window size, a
// subscription imported from the home screen (on the desktop layout, from the
// key field beside the hero), the servers shown, then a sheet opened, and a
// picture of the window taken. NORV_APP_SCREENSHOTS names the folder for the
// pictures: there every size is taken in both themes and both languages.
// Without it one size is taken into a temporary folder, so this path keeps
// working.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>

#include "journey_environment.h"
#include "test_support.h"

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

struct Shot {
    QSize size;
    bool dark = false;
    QString language;

    QString fileName() const
    {
        return u"app-%1x%2-%3-%4.png"_s.arg(QString::number(size.width()), QString::number(size.height()),
                                            dark ? u"dark"_s : u"light"_s, language);
    }
};

// The shell switches to its desktop layout from this width.
constexpr int kDesktopWidth = 900;
constexpr int kSheetMaxWidth = 560;

QList<Shot> wantedShots(bool all)
{
    if (!all)
        return {{QSize(800, 760), false, u"en"_s}};
    QList<Shot> shots;
    for (const QSize size : {QSize(360, 600), QSize(420, 760), QSize(800, 760), QSize(1280, 880)})
        for (const bool dark : {false, true})
            for (const QString& language : {u"en"_s, u"ru"_s})
                shots.append({size, dark, language});
    return shots;
}

QRectF rectOf(const QJsonObject& item)
{
    return {item.value(u"x"_s).toDouble(), item.value(u"y"_s).toDouble(), item.value(u"width"_s).toDouble(),
            item.value(u"height"_s).toDouble()};
}

bool showsLatency(const QJsonObject& row)
{
    static const QRegularExpression milliseconds(u"^\\d+ (ms|мс)$"_s);
    const QStringList texts = row.value(u"texts"_s).toVariant().toStringList();
    return !texts.filter(milliseconds).isEmpty();
}

// The server's row shows its latency, or (in the desktop's dense list) that
// it is the selected one.
bool probed(AppDriver& app, const QString& name)
{
    const QJsonArray rows = app.items(u"row_*"_s, {u"selected"_s});
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        if (row.value(u"shown"_s).toBool() && row.value(u"texts"_s).toVariant().toStringList().contains(name))
            return showsLatency(row) || row.value(u"properties"_s).toObject().value(u"selected"_s).toBool();
    }
    return false;
}

// Lets the sheet's slide and the colour blends run out.
void settle()
{
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() > 900; }, std::chrono::seconds(2));
}

void takeShot(const Shot& shot, const QString& folder)
{
    JourneyEnvironment world;
    const std::vector<TestServer> servers = {world.addServer(u"🇩🇪 Frankfurt"_s, 31),
                                             world.addServer(u"🇳🇱 Amsterdam"_s, 32),
                                             world.addServer(u"🇫🇮 Helsinki"_s, 33)};
    world.serveSubscription(u"Loopback Cloud"_s, servers);
    // No desktop session is reached, so the twin is told the scheme.
    world.extraEnvironment.insert(u"NORV_THEME"_s, shot.dark ? u"dark"_s : u"light"_s);
    const QString locale = shot.language == u"ru"_s ? u"ru_RU.UTF-8"_s : u"en_US.UTF-8"_s;
    world.extraEnvironment.insert(u"LANGUAGE"_s, shot.language);
    world.extraEnvironment.insert(u"LANG"_s, locale);
    world.extraEnvironment.insert(u"LC_ALL"_s, locale);

    const auto app = world.startApp();
    app->resize(shot.size.width(), shot.size.height());
    const bool desktop = shot.size.width() >= kDesktopWidth;
    app->waitForShown(desktop ? u"keyField"_s : u"powerButton"_s);

    if (!desktop) {
        app->click(u"addServerButton"_s);
        app->waitForShown(u"manualKeyInput"_s);
    }
    app->click(u"manualKeyInput"_s);
    app->type(world.subscriptionUrl());
    app->click(u"manualKeyAdd"_s);
    app->waitForShown(u"noticeText"_s, u"Loopback Cloud"_s, std::chrono::seconds(20));
    app->waitForGone(u"sheetScrim"_s);

    if (!desktop) {
        app->click(u"tab1"_s);
        app->waitForShown(u"serversTab"_s);
    }
    for (const TestServer& server : servers) {
        // The flag is drawn as a chip beside the name.
        const QString shownName = server.name.section(u' ', 1);
        app->waitFor(u"a latency for %1"_s.arg(shownName), [&] { return probed(*app, shownName); });
    }

    // The header's add button, first seen after an import made elsewhere,
    // must sit whole inside the window.
    const QRectF window(0, 0, shot.size.width(), shot.size.height());
    if (!desktop) {
        const QRectF add = rectOf(app->waitForShown(u"addServerButton"_s));
        EXPECT_TRUE(window.contains(add)) << "the add button reaches past the window";
        app->click(u"addServerButton"_s);
        app->waitForShown(u"manualKeyInput"_s);
    } else {
        app->click(u"subscriptionActions"_s);
    }
    settle();

    // The sheet dims the whole window, its panel centred and never wider than
    // it should be.
    const QRectF panel = rectOf(app->waitForShown(u"sheetPanel"_s));
    EXPECT_LE(panel.width(), kSheetMaxWidth);
    EXPECT_NEAR(panel.center().x(), window.center().x(), 1);
    EXPECT_TRUE(window.contains(panel.adjusted(1, 1, -1, -1)));
    EXPECT_EQ(rectOf(app->waitForShown(u"sheetScrim"_s)), window);

    const QString path = QDir(folder).filePath(shot.fileName());
    const QJsonObject grabbed = app->request({{u"do"_s, u"grab"_s}, {u"path"_s, path}});
    EXPECT_EQ(QImage(path).size(), QSize(grabbed.value(u"width"_s).toInt(), grabbed.value(u"height"_s).toInt()));
    EXPECT_GE(grabbed.value(u"width"_s).toInt(), shot.size.width());
    std::printf("%s\n", qPrintable(path));
}

TEST(AppScreenshots, AfterAFirstImportFromHomeWithASheetOpen)
{
    const QString wanted = qEnvironmentVariable("NORV_APP_SCREENSHOTS");
    QTemporaryDir scratch;
    const QString folder = wanted.isEmpty() ? scratch.path() : wanted;
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Shot& shot : wantedShots(!wanted.isEmpty())) {
        SCOPED_TRACE(shot.fileName().toStdString());
        takeShot(shot, folder);
    }
}

} // namespace
