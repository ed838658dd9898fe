#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QRect>
#include <QTimer>

class QWindow;

namespace norv {

class KvStore;

// Where the window was and how big: the normal geometry (what un-maximising
// returns to) and whether it was maximised. Wayland gives clients no
// position, so there it is kept without one.
struct WindowPlacement {
    QSize size;
    std::optional<QPoint> position;
    bool maximized = false;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// Remembers the main window's placement under "window_geometry" in the
// settings store and decides where the next start opens it.
class WindowMemory : public QObject {
    Q_OBJECT

public:
    // How long the window must stay put before its placement is written.
    static constexpr int kSettleMs = 600;

    static std::optional<WindowPlacement> stored(const KvStore& store);
    static void store(KvStore& store, const WindowPlacement& placement);

    // Where the window opens: the remembered placement, its size kept
    // within `minimum` and the largest screen; a position whose title bar
    // would be on no screen is dropped, so the window opens centred.
    static WindowPlacement initial(const std::optional<WindowPlacement>& remembered, const QList<QRect>& screens,
                                   QSize defaultSize, QSize minimum);

    // Follows `window` and writes its placement once it settles and when
    // the application quits.
    explicit WindowMemory(QWindow* window, KvStore& store);

    // What is written now: the last normal geometry and the maximised state.
    WindowPlacement current() const;
    void save();

private:
    void track();

    QWindow* m_window;
    KvStore& m_store;
    QRect m_normal;
    QTimer m_settle;
};

} // namespace norv
