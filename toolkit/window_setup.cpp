/*
 * Sets up Qt windows and brings them forward. prepareWindow applies the size, title, decoration
 * flags and position before showing and focusing the window, and activateWindow raises an already
 * shown window using the token its launch was given. On Wayland the token reaches Qt through the
 * XDG_ACTIVATION_TOKEN environment variable. On X11, activateOnX11 writes the token into the
 * window's _NET_STARTUP_ID property and sends the root window a _NET_ACTIVE_WINDOW request
 * carrying the launch time, followed by a startup-notification remove message. Each X11 atom is
 * looked up with its own blocking round trip, and the queued requests go out at the single flush
 * at the end.
 */
#include "window_setup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

namespace toolkit {
namespace {

// Interns the atom and waits for the reply. Because only_if_exists is 0, the server creates the
// atom when it is absent. A failed request yields XCB_ATOM_NONE, and the reply that xcb allocates
// is freed here.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t root, const xcb_client_message_event_t& event, uint32_t mask)
{
    // Propagate is 0, so the mask alone decides which clients selecting on the root window receive
    // the event.
    xcb_send_event(connection, 0, root, mask, reinterpret_cast<const char*>(&event));
}

// The launch's time is the number after "_TIME" in its startup id.
uint32_t startupTime(const QByteArray& startupId)
{
    // The last "_TIME" wins, and 5 is its length. For "host_123_TIME4567", at is 8 and mid(13)
    // gives 4567. An id without the marker uses XCB_CURRENT_TIME.
    const qsizetype at = startupId.lastIndexOf("_TIME");
    return at < 0 ? XCB_CURRENT_TIME : startupId.mid(at + 5).toUInt();
}

// Tells the window manager which launch the window answers (its focus rules
// go by that launch's time), asks for the focus as of that time, and ends
// the launcher's busy feedback.
void activateOnX11(QWindow* window, const QByteArray& startupId)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Without a native X11 connection nothing is sent.
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    // winId creates the native window if it does not exist yet, so the id is valid here.
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_window_t root = XCB_WINDOW_NONE;
    // The root is taken from the first screen of the connection's setup. With no screen, nothing
    // is sent.
    if (const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data)
        root = screen->root;
    if (root == XCB_WINDOW_NONE)
        return;

    // The property holds the raw bytes of the id with format 8 and no terminator, so its length is
    // the byte count.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_STARTUP_ID"),
                        atom(connection, "UTF8_STRING"), 8, static_cast<uint32_t>(startupId.size()),
                        startupId.constData());

    xcb_client_message_event_t active{};
    active.response_type = XCB_CLIENT_MESSAGE;
    active.format = 32;
    active.window = id;
    active.type = atom(connection, "_NET_ACTIVE_WINDOW");
    active.data.data32[0] = 1; // from an application
    active.data.data32[1] = startupTime(startupId);
    // Substructure notify and redirect together is the mask that window managers select on the
    // root for client requests.
    sendToRoot(connection, root, active, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);

    // The startup-notification "remove" message, in 20-byte pieces.
    QByteArray escaped = startupId;
    // Backslashes are escaped before quotes, so the backslashes added in front of quotes are not
    // doubled again.
    escaped.replace("\\", "\\\\").replace("\"", "\\\"");
    // The trailing NUL marks the end of the message. A 30-byte message is sent as a 20-byte piece
    // and a 10-byte piece, and the value-initialised event pads the second piece with zeros.
    const QByteArray message = "remove: ID=\"" + escaped + "\"" + QByteArray(1, '\0');
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    for (qsizetype offset = 0; offset < message.size(); offset += 20) {
        xcb_client_message_event_t piece{};
        piece.response_type = XCB_CLIENT_MESSAGE;
        piece.format = 8;
        piece.window = id;
        // Only the first piece carries the BEGIN atom; every later piece continues it.
        piece.type = offset == 0 ? begin : more;
        const QByteArray chunk = message.mid(offset, 20);
        std::copy(chunk.begin(), chunk.end(), piece.data.data8);
        sendToRoot(connection, root, piece, XCB_EVENT_MASK_PROPERTY_CHANGE);
    }
    // The requests after the last atom lookup stay queued in xcb until this flush.
    xcb_flush(connection);
}

} // namespace

void prepareWindow(QWindow* window, const WindowOptions& options)
{
    window->setTitle(options.title);
    window->setMinimumSize(options.minimumSize);
    window->setFlags(window->flags() | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                     | Qt::WindowCloseButtonHint);
    window->setWindowStates(Qt::WindowNoState);
    // The size never drops below the minimum: a 300x200 size with a 400x150 minimum becomes
    // 400x200.
    window->resize(options.size.expandedTo(options.minimumSize));
    // An explicit position overrides centring.
    if (options.center && !options.position) {
        if (QScreen* screen = window->screen()) {
            // The window's client size, without its frame, is centred on the screen's available
            // area.
            QRect frame(QPoint(), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->setPosition(frame.topLeft());
        }
    } else if (options.position) {
        window->setPosition(*options.position);
    }
    if (options.maximized)
        window->showMaximized();
    else
        window->showNormal();
    // Activation is requested after showing, so it applies to a mapped window.
    window->requestActivate();
}

void activateWindow(QWindow* window, const QByteArray& activationToken)
{
    const QString platform = QGuiApplication::platformName();
    // The variable is set before requestActivate below, which is where Qt reads it.
    if (!activationToken.isEmpty() && platform.startsWith(QLatin1String("wayland"))) {
        // Qt's Wayland activation takes the token from here (and clears it).
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    }
    // Only the minimised flag is cleared, so a maximised or full-screen state is kept.
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->raise();
    // The X11 messages go out after raise and before Qt's own activation request.
    if (!activationToken.isEmpty() && platform == QLatin1String("xcb"))
        activateOnX11(window, activationToken);
    window->requestActivate();
}

} // namespace toolkit
