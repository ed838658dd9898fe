/*
 * Remembers the window's normal geometry and maximised flag as JSON in KvStore. The constructor
 * hooks the window's signals to track, which records the unmaximised geometry and restarts a
 * settle timer; save writes once the moves stop or at quit. stored reads that back, and initial
 * fits it to the screens present.
 */
#include "window_memory.h"
#include "log_categories.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <nlohmann/json.hpp>

#include "storage/kv_store.h"

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace norv {
namespace {

const QString kGeometryKey = u"window_geometry"_s;
// How much of the top edge must lie on a screen for the title bar to be
// reachable.
constexpr int kGrabWidth = 80;
constexpr int kTitleHeight = 24;

// On Wayland platforms the app does not place its own windows, so no position is kept.
bool positionsAreOurs()
{
    return !QGuiApplication::platformName().startsWith(u"wayland"_s);
}

} // namespace

std::optional<WindowPlacement> WindowMemory::stored(const KvStore& store)
{
    const std::optional<QString> text = store.getString(kGeometryKey);
    if (!text)
        return std::nullopt;
    // Parsing without exceptions turns bad text into a non-object, so it yields none instead of
    // throwing.
    const json doc = json::parse(text->toStdString(), nullptr, false);
    if (!doc.is_object() || !doc.contains("width") || !doc.contains("height") || !doc["width"].is_number_integer()
        || !doc["height"].is_number_integer())
        return std::nullopt;
    WindowPlacement placement;
    placement.size = QSize(doc["width"].get<int>(), doc["height"].get<int>());
    // A zero or negative size counts as nothing remembered.
    if (placement.size.isEmpty())
        return std::nullopt;
    // The position is optional; without it the desktop places the window.
    if (doc.contains("x") && doc.contains("y") && doc["x"].is_number_integer() && doc["y"].is_number_integer())
        placement.position = QPoint(doc["x"].get<int>(), doc["y"].get<int>());
    placement.maximized = doc.value("maximized", false);
    return placement;
}

void WindowMemory::store(KvStore& store, const WindowPlacement& placement)
{
    json doc = json::object();
    if (placement.position) {
        doc["x"] = placement.position->x();
        doc["y"] = placement.position->y();
    }
    doc["width"] = placement.size.width();
    doc["height"] = placement.size.height();
    doc["maximized"] = placement.maximized;
    const QString text = QString::fromStdString(doc.dump());
    // Identical text skips the write.
    if (store.getString(kGeometryKey) == text)
        return;
    store.setString(kGeometryKey, text);
}

WindowPlacement WindowMemory::initial(const std::optional<WindowPlacement>& remembered, const QList<QRect>& screens,
                                      QSize defaultSize, QSize minimum)
{
    if (!remembered)
        return {defaultSize.expandedTo(minimum), std::nullopt, false};
    WindowPlacement placement = *remembered;
    QSize largest;
    // The cap is per dimension: screens of 1920x1080 and 1280x1440 give 1920x1440. The minimum is
    // applied after the cap, so it wins.
    for (const QRect& screen : screens)
        largest = largest.expandedTo(screen.size());
    if (!largest.isEmpty())
        placement.size = placement.size.boundedTo(largest);
    placement.size = placement.size.expandedTo(minimum);
    if (placement.position) {
        // The title bar is a 24-pixel strip along the window's top. It counts as reachable if some
        // screen shows 80 pixels of it, or its whole width if narrower. A window at x=1900 on a
        // screen ending at 1920 shows 20 pixels there, too few.
        const QRect titleBar(*placement.position, QSize(placement.size.width(), kTitleHeight));
        const bool reachable = std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
            const QRect visible = screen.intersected(titleBar);
            return visible.width() >= std::min(kGrabWidth, titleBar.width()) && visible.height() > 0;
        });
        if (!reachable)
            placement.position.reset();
    }
    return placement;
}

// m_normal starts from the geometry at construction, so save has a size even before any move.
WindowMemory::WindowMemory(QWindow* window, KvStore& store)
    : QObject(window), m_window(window), m_store(store), m_normal(window->geometry())
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &WindowMemory::save);
    for (const auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(window, signal, this, &WindowMemory::track);
    connect(window, &QWindow::windowStateChanged, this, &WindowMemory::track);
    // A quit within the settling time still keeps the last move.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_settle.isActive())
            save();
    });
}

void WindowMemory::track()
{
    // A maximised or full-screen window keeps the geometry it returns to.
    if (m_window->windowStates() == Qt::WindowNoState && m_window->isVisible())
        m_normal = m_window->geometry();
    // Restarting the timer on every change means a drag writes once, kSettleMs after it stops.
    m_settle.start();
}

WindowPlacement WindowMemory::current() const
{
    WindowPlacement placement{m_normal.size(), std::nullopt, m_window->windowStates().testFlag(Qt::WindowMaximized)};
    if (positionsAreOurs())
        placement.position = m_normal.topLeft();
    return placement;
}

void WindowMemory::save()
{
    m_settle.stop();
    // A read-only store is skipped; write errors are logged, never thrown.
    if (m_store.isReadOnly())
        return;
    try {
        store(m_store, current());
    } catch (const StoreWriteError& error) {
        qCWarning(lcWindow) << "cannot keep the window's placement:" << error.what();
    }
}

} // namespace norv
