/*
 * Checks AppTheme: its dark and light variants, the choice of display family for a title, the
 * timed colour blend between palettes, reversing a blend midway, following the desktop in System
 * mode, and restoring and saving the chosen mode in KvStore. The fixture's DesktopAppearance sits
 * on a connection to a bus that does not exist, so only the QGuiApplication palette drives it.
 * setBlendDuration(0) makes a change land at once so a test can start from exact palettes; the
 * blend tests then wait in testsupport::waitUntil while the event loop drives the frames.
 */
#include <QDBusConnection>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "storage/kv_store.h"
#include "test_support.h"
#include "theme/app_theme.h"
#include "theme/desktop_appearance.h"

using namespace Qt::StringLiterals;
using norv::AppColors;
using norv::AppTheme;
using norv::DesktopAppearance;

namespace {

// No bus: the appearance follows the palette only.
class AppThemeTest : public ::testing::Test {
protected:
    // The connection name refers to no live bus, so no portal value ever arrives.
    DesktopAppearance appearance{QDBusConnection(u"norv-no-bus"_s)};
};

// Each ARGB channel must lie within the inclusive range of the two ends, taken in either order;
// used to show that a blend frame never overshoots either palette.
bool between(QRgb value, QRgb a, QRgb b)
{
    auto inside = [](int v, int x, int y) { return v >= std::min(x, y) && v <= std::max(x, y); };
    return inside(qRed(value), qRed(a), qRed(b)) && inside(qGreen(value), qGreen(a), qGreen(b))
           && inside(qBlue(value), qBlue(a), qBlue(b)) && inside(qAlpha(value), qAlpha(a), qAlpha(b));
}

} // namespace

TEST_F(AppThemeTest, VariantsCarryTheirPaletteAndFonts)
{
    const norv::ThemeData dark = AppTheme::norvDark();
    // Both variants are compared whole against the AppColors palettes; fonts are checked on the
    // dark variant only.
    const norv::ThemeData light = AppTheme::norvLight();
    EXPECT_TRUE(dark.dark);
    EXPECT_FALSE(light.dark);
    EXPECT_EQ(dark.colors, AppColors::dark());
    EXPECT_EQ(light.colors, AppColors::light());
    EXPECT_EQ(dark.fontFamily, u"Inter"_s);
    EXPECT_EQ(dark.displayFamily, u"Space Grotesk"_s);
    EXPECT_EQ(dark.monoFamily, u"JetBrains Mono"_s);
}

// If any letter of a title is missing from the display face, the whole title uses the base family.
// Accented Latin, digits and the middle dot keep the display face, and an empty title keeps it
// too.
TEST_F(AppThemeTest, TitlesWithLettersTheDisplayFaceLacksUseTheBaseFamilyWhole)
{
    // Space Grotesk has no Cyrillic: such a title once mixed two typefaces.
    const AppTheme theme(&appearance);
    const std::vector<std::pair<QString, QString>> cases{
        {u"Servers"_s, u"Space Grotesk"_s},   {u"Déjà 42 · ping"_s, u"Space Grotesk"_s}, {u"Серверы"_s, u"Inter"_s},
        {u"VPN 2 · Настройки"_s, u"Inter"_s}, {QString(), u"Space Grotesk"_s},
    };
    for (const auto& [title, family] : cases)
        EXPECT_EQ(theme.displayFamilyFor(title), family) << title.toStdString();
}

TEST_F(AppThemeTest, ChangeBlendsEveryRoleThenSettles)
{
    AppTheme theme(&appearance);
    theme.setMode(AppTheme::Mode::Light);
    // A zero duration makes the switch to light immediate, so the blend below starts exactly from
    // the light palette.
    theme.setBlendDuration(0);
    ASSERT_EQ(theme.colors(), AppColors::light());

    theme.setBlendDuration(AppTheme::kBlendMs);
    std::vector<AppColors> frames;
    // Each colorsChanged records one frame of the blend.
    QObject::connect(&theme, &AppTheme::colorsChanged, [&]() { frames.push_back(theme.colors()); });
    QSignalSpy dark(&theme, &AppTheme::darkChanged);
    theme.setMode(AppTheme::Mode::Dark);
    // darkChanged fires once, at the moment the mode is set.
    EXPECT_EQ(dark.count(), 1);
    EXPECT_TRUE(theme.dark());
    // The brightness flips at once; the colours follow over the blend.
    EXPECT_NE(theme.colors(), AppColors::dark());

    ASSERT_TRUE(testsupport::waitUntil([&]() { return theme.colors() == AppColors::dark(); }));
    // At least one recorded frame must be a true mix, equal to neither palette.
    const auto intermediate = std::count_if(frames.begin(), frames.end(), [](const AppColors& c) {
        return c != AppColors::light() && c != AppColors::dark();
    });
    EXPECT_GT(intermediate, 0);
    // Every role of every frame must lie between its light and dark values.
    for (const AppColors& frame : frames) {
        for (const AppColors::Role role : AppColors::roles())
            ASSERT_TRUE(
                between((frame.*role).rgba(), (AppColors::light().*role).rgba(), (AppColors::dark().*role).rgba()))
                << std::hex << (frame.*role).rgba();
    }
}

TEST_F(AppThemeTest, ReversalMidwayStartsFromTheCurrentMix)
{
    AppTheme theme(&appearance);
    // Start exactly dark, then begin a blend towards light and wait until it is part way.
    theme.setBlendDuration(0);
    theme.setMode(AppTheme::Mode::Dark);
    theme.setBlendDuration(AppTheme::kBlendMs);
    theme.setMode(AppTheme::Mode::Light);
    ASSERT_TRUE(testsupport::waitUntil(
        [&]() { return theme.colors() != AppColors::dark() && theme.colors() != AppColors::light(); }));
    const AppColors midway = theme.colors();
    std::vector<AppColors> frames;
    QObject::connect(&theme, &AppTheme::colorsChanged, [&]() { frames.push_back(theme.colors()); });
    theme.setMode(AppTheme::Mode::Dark);
    ASSERT_TRUE(testsupport::waitUntil([&]() { return theme.colors() == AppColors::dark(); }));
    // No jump back to the light end on the way.
    for (const AppColors& frame : frames)
        EXPECT_TRUE(between(frame.background.rgba(), midway.background.rgba(), AppColors::dark().background.rgba()));
}

// In System mode, a change to the application palette is followed at once, with no blend since the
// duration is 0.
TEST_F(AppThemeTest, SystemModeFollowsThePalette)
{
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, Qt::white);

    QGuiApplication::setPalette(light);
    DesktopAppearance following{QDBusConnection(u"norv-no-bus"_s)};
    AppTheme theme(&following);
    theme.setBlendDuration(0);
    EXPECT_FALSE(theme.dark());

    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(theme.colors(), AppColors::dark());

    // A forced mode wins over the desktop until System is chosen again.
    theme.setMode(AppTheme::Mode::Light);
    EXPECT_FALSE(theme.dark());
    theme.setMode(AppTheme::Mode::System);
    EXPECT_TRUE(theme.dark());
    // Restores the default palette so later tests start unaffected.
    QGuiApplication::setPalette(QPalette());
}

// restoreMode reads "color_scheme": "dark" or "light" forces that mode, and a missing or unknown
// value means System, following the desktop. chooseMode writes the mode's lower-case name, and
// choosing System removes the key.
TEST_F(AppThemeTest, StoredSchemeIsInForceAtOnceAndChoicesAreKept)
{
    QTemporaryDir dir;
    norv::KvStore::setInstance(norv::KvStore::open(dir.path() + u"/norv_store.json"_s, {}));
    auto& store = norv::KvStore::instance();
    // What System mode must resolve to, taken from the fixture's palette-only appearance.
    const bool desktopDark = appearance.prefersDark();
    struct Case {
        std::optional<QString> stored;
        AppTheme::Mode mode;
        bool dark;
    };
    const std::vector<Case> cases{
        {u"dark"_s, AppTheme::Mode::Dark, true},
        {u"light"_s, AppTheme::Mode::Light, false},
        {std::nullopt, AppTheme::Mode::System, desktopDark},
        {u"sepia"_s, AppTheme::Mode::System, desktopDark},
    };
    for (const Case& c : cases) {
        if (c.stored)
            store.setString(u"color_scheme"_s, *c.stored);
        else
            store.remove(u"color_scheme"_s);
        // A fresh theme for each row, so the restored mode is its first.
        AppTheme theme(&appearance);
        theme.restoreMode();
        EXPECT_EQ(theme.mode(), c.mode) << c.stored.value_or(u"none"_s).toStdString();
        // No blend: the first frame is drawn in the final colours.
        EXPECT_EQ(theme.colors(), c.dark ? AppColors::dark() : AppColors::light());
    }

    AppTheme theme(&appearance);
    theme.chooseMode(AppTheme::Mode::Light);
    EXPECT_EQ(store.getString(u"color_scheme"_s), u"light"_s);
    theme.chooseMode(AppTheme::Mode::System);
    EXPECT_FALSE(store.contains(u"color_scheme"_s));
    EXPECT_EQ(theme.mode(), AppTheme::Mode::System);
    // Clears the global store so other tests do not find it.
    norv::KvStore::setInstance(nullptr);
}
