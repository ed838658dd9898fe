/*
 * Tests WindowMemory, whose initial() picks the opening size, position and maximised flag from a
 * remembered placement, the screens, a default and a minimum. store() and stored() keep the
 * placement in KvStore under "window_geometry". An instance attached to a window writes its normal
 * geometry once it settles. The fixture installs a fresh KvStore file in a temporary directory for
 * each test and removes the instance afterwards.
 */
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "features/shell/window_memory.h"
#include "storage/kv_store.h"
#include "test_support.h"

using namespace Qt::StringLiterals;
using norv::KvStore;
using norv::WindowMemory;
using norv::WindowPlacement;

namespace {

// The two screens sit side by side, so kRight starts at x = 1920, where kLeft ends.
const QSize kDefault(420, 760);
const QSize kMinimum(360, 600);
const QRect kLeft(0, 0, 1920, 1050);
const QRect kRight(1920, 0, 1280, 1024);

class WindowMemoryTest : public ::testing::Test {
protected:
    // Each test gets its own store file inside its own temporary directory, and the singleton is
    // cleared so nothing points at the removed store.
    void SetUp() override { KvStore::setInstance(KvStore::open(dir.path() + u"/norv_store.json"_s, {})); }
    void TearDown() override { KvStore::setInstance(nullptr); }

    QTemporaryDir dir;
};

} // namespace

// A remembered position is kept while it is still reachable on some screen; otherwise it becomes
// nullopt and the size is kept. Point (1800, 10) is kept although most of the window is off the
// right edge, but y = -300 is dropped. 4000x3000 shrinks to 1920x1050, 100x100 grows to the
// 360x600 minimum, and a missing position stays missing.
TEST(WindowMemory, OpensWhereItWasWhileThatIsOnAScreen)
{
    const struct {
        const char* what;
        std::optional<WindowPlacement> remembered;
        QList<QRect> screens;
        WindowPlacement expected;
    } cases[] = {
        {"first start", std::nullopt, {kLeft}, {kDefault, std::nullopt, false}},
        {"kept", WindowPlacement{{500, 800}, QPoint(100, 50), true}, {kLeft}, {{500, 800}, QPoint(100, 50), true}},
        {"on the second screen",
         WindowPlacement{{500, 800}, QPoint(2000, 80), false},
         {kLeft, kRight},
         {{500, 800}, QPoint(2000, 80), false}},
        {"that screen is gone",
         WindowPlacement{{500, 800}, QPoint(2000, 80), false},
         {kLeft},
         {{500, 800}, std::nullopt, false}},
        {"mostly off the right edge, title bar still reachable",
         WindowPlacement{kDefault, QPoint(1800, 10), false},
         {kLeft},
         {kDefault, QPoint(1800, 10), false}},
        {"title bar above the screen",
         WindowPlacement{kDefault, QPoint(200, -300), false},
         {kLeft},
         {kDefault, std::nullopt, false}},
        {"larger than any screen",
         WindowPlacement{{4000, 3000}, QPoint(0, 0), false},
         {kLeft, kRight},
         {{1920, 1050}, QPoint(0, 0), false}},
        {"below the minimum",
         WindowPlacement{{100, 100}, QPoint(10, 10), false},
         {kLeft},
         {kMinimum, QPoint(10, 10), false}},
        {"no position (Wayland)",
         WindowPlacement{{600, 900}, std::nullopt, true},
         {kLeft},
         {{600, 900}, std::nullopt, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowMemory::initial(c.remembered, c.screens, kDefault, kMinimum), c.expected) << c.what;
}

TEST_F(WindowMemoryTest, StoredPlacementRoundTripsAndDamageIsIgnored)
{
    KvStore& store = KvStore::instance();
    EXPECT_EQ(WindowMemory::stored(store), std::nullopt);
    // A negative x is a valid position and must survive the round trip.
    const WindowPlacement placement{{512, 777}, QPoint(-40, 12), true};
    WindowMemory::store(store, placement);
    EXPECT_EQ(WindowMemory::stored(store), placement);
    WindowMemory::store(store, {{512, 777}, std::nullopt, false});
    EXPECT_EQ(WindowMemory::stored(store), (WindowPlacement{{512, 777}, std::nullopt, false}));

    // Text that is not JSON, a JSON array, a non-numeric width, a zero width, or a position
    // without a size must each read back as no placement.
    for (const QString& damaged : {u"not json"_s, u"[]"_s, uR"({"width":"wide","height":700})"_s,
                                   uR"({"width":0,"height":700})"_s, uR"({"x":1,"y":2})"_s}) {
        store.setString(u"window_geometry"_s, damaged);
        EXPECT_EQ(WindowMemory::stored(store), std::nullopt) << damaged.toStdString();
    }
}

// The write follows the window's geometry change rather than happening at once, so the test waits
// for a stored value to appear.
TEST_F(WindowMemoryTest, WritesTheNormalGeometryOnceTheWindowSettles)
{
    QWindow window;
    window.setGeometry(100, 100, 420, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    WindowMemory memory(&window, KvStore::instance());

    window.setGeometry(150, 120, 500, 820);
    ASSERT_TRUE(testsupport::waitUntil([] { return WindowMemory::stored(KvStore::instance()).has_value(); }));
    const WindowPlacement moved = *WindowMemory::stored(KvStore::instance());
    EXPECT_EQ(moved.size, QSize(500, 820));
    EXPECT_EQ(moved.position, QPoint(150, 120));
    EXPECT_FALSE(moved.maximized);

    // Maximised, it keeps the geometry that un-maximising returns to.
    window.showMaximized();
    // Once maximised, only the flag changes: the stored size stays the 500x820 normal geometry.
    ASSERT_TRUE(testsupport::waitUntil([] { return WindowMemory::stored(KvStore::instance())->maximized; }));
    EXPECT_EQ(WindowMemory::stored(KvStore::instance())->size, QSize(500, 820));
}
