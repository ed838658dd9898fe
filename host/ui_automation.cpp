/*
 * Serves a line-based JSON control socket that lets a test drive the first visible Qt Quick
 * window. startIfRequested listens on the path in the socket variable, but only after checking
 * that its directory belongs to this user and is closed to others. accept drops peers of another
 * user, and serve reads one request per line, passes it to handle and writes one compact JSON
 * reply per line, echoing any id. handle dispatches on the do field: it lists items, reads shown
 * texts, synthesises mouse and key input, grabs a picture, sets a property, or resizes, minimises,
 * restores or closes the window.
 */
#include "ui_automation.h"

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTimer>

#include "peer_credentials.h"

// QtGui's own entry points for synthesised input, the ones QtTest uses: they
// go through the window system queue like the events of a real device.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
// The defaults describe a single, non-repeated key press; handle passes text only for typed
// characters.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);
QT_END_NAMESPACE

using namespace Qt::StringLiterals;

namespace norv {
namespace {

// Bounds each line serve reads. When more than this is buffered with no complete line, serve
// aborts the connection.
constexpr qsizetype kMaxRequestBytes = 64 * 1024;

// Pre-order walk: the item is visited before its children, and a null root visits nothing.
void forEachItem(QQuickItem* item, const std::function<void(QQuickItem*)>& visit)
{
    if (!item)
        return;
    visit(item);
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        forEachItem(child, visit);
}

// The part of the item the user can see: inside the window and inside every
// clipping ancestor (a list shows only the rows in its viewport).
QRectF shownRect(QQuickItem* item)
{
    // Starts from the item's bounds in scene coordinates. Each clipping ancestor then narrows them
    // by intersection, so a row scrolled out of a list's viewport ends up empty.
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem())
        if (parent->clip())
            rect &= parent->mapRectToScene(parent->clipRect());
    // Finally cut to the window's area; an item with no window keeps only the clipped rectangle.
    if (QQuickWindow* window = item->window())
        rect &= QRectF(0, 0, window->width(), window->height());
    return rect;
}

bool isShown(QQuickItem* item)
{
    if (!item->isVisible())
        return false;
    // Effective opacity is the product along the parent chain. For example, an item at 0.5 under a
    // parent at 0.01 gives 0.005, which is under the threshold, so the item counts as not shown.
    qreal opacity = 1;
    for (QQuickItem* it = item; it; it = it->parentItem())
        opacity *= it->opacity();
    return opacity > 0.01 && !shownRect(item).isEmpty();
}

// What a text item draws, or nothing for other items.
std::optional<QString> drawnText(QQuickItem* item)
{
    // displayText is what the field draws, so an echo-masked field yields its mask characters.
    if (item->inherits("QQuickTextInput"))
        return item->property("displayText").toString();
    // Rich text as the reader sees it, without its markup.
    if (item->inherits("QQuickTextEdit")) {
        QString plain;
        // The range runs from position 0 to the length property, so the whole document's plain
        // text comes back.
        QMetaObject::invokeMethod(item, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                  Q_ARG(int, item->property("length").toInt()));
        return plain;
    }
    // Our own figures (latencies, times, speeds) are painted text.
    if (item->inherits("QQuickText") || item->inherits("norv::TabularText"))
        return item->property("text").toString();
    return std::nullopt;
}

QStringList shownTexts(QQuickItem* root)
{
    QStringList texts;
    forEachItem(root, [&texts](QQuickItem* item) {
        // Skips blank or whitespace-only texts and the texts of items that are not shown. The
        // pre-order walk puts an ancestor's text before its descendants' texts.
        const auto text = drawnText(item);
        if (text && !text->trimmed().isEmpty() && isShown(item))
            texts << *text;
    });
    return texts;
}

QJsonObject describe(QQuickItem* item, const QJsonArray& properties)
{
    // Position and size in scene coordinates, the same space as the x and y that pointer commands
    // accept and return.
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QJsonObject description{
        {u"name"_s, item->objectName()},
        {u"type"_s, QString::fromLatin1(item->metaObject()->className())},
        {u"visible"_s, item->isVisible()},
        {u"shown"_s, isShown(item)},
        {u"enabled"_s, item->isEnabled()},
        {u"focus"_s, item->hasActiveFocus()},
        {u"x"_s, rect.x()},
        {u"y"_s, rect.y()},
        {u"width"_s, rect.width()},
        {u"height"_s, rect.height()},
        {u"texts"_s, QJsonArray::fromStringList(shownTexts(item))},
    };
    // Added only when the item has a property called text, whatever its type.
    const QVariant text = item->property("text");
    if (text.isValid())
        description[u"text"_s] = text.toString();
    QJsonObject values;
    // Each requested name maps to the property's value, or to null when the item has no such
    // property. The map is left out only when no names were asked for.
    for (const auto& property : properties) {
        const QVariant value = item->property(property.toString().toUtf8().constData());
        values[property.toString()] = value.isValid() ? QJsonValue::fromVariant(value) : QJsonValue();
    }
    if (!values.isEmpty())
        description[u"properties"_s] = values;
    return description;
}

// A name ending in "*" stands for every name starting with the rest, for
// rows whose names carry their keys.
bool nameMatches(const QString& objectName, const QString& pattern)
{
    // For example, the pattern "row-*" matches "row-3", and a lone "*" matches every name. An
    // empty pattern matches only items whose objectName is empty.
    if (pattern.endsWith(u'*'))
        return objectName.startsWith(QStringView(pattern).chopped(1));
    return objectName == pattern;
}

QJsonObject failure(const QString& error)
{
    return {{u"ok"_s, false}, {u"error"_s, error}};
}

int keyNamed(const QString& name)
{
    static const QHash<QString, int> keys{
        {u"Return"_s, Qt::Key_Return}, {u"Enter"_s, Qt::Key_Enter},
        {u"Escape"_s, Qt::Key_Escape}, {u"Backspace"_s, Qt::Key_Backspace},
        {u"Delete"_s, Qt::Key_Delete}, {u"Tab"_s, Qt::Key_Tab},
        {u"Back"_s, Qt::Key_Back},     {u"Left"_s, Qt::Key_Left},
        {u"Right"_s, Qt::Key_Right},   {u"Up"_s, Qt::Key_Up},
        {u"Down"_s, Qt::Key_Down},     {u"Home"_s, Qt::Key_Home},
        {u"End"_s, Qt::Key_End},
    };
    // Names are case-sensitive; an unknown name gives 0, which handle reports as an unknown key.
    return keys.value(name, 0);
}

// The directory must already be ours and closed to others: the socket gives
// full control of the interface.
QString unsafeDirectory(const QString& path)
{
    // The check applies to the directory that will hold the socket path.
    const QString directory = QFileInfo(path).absolutePath();
    struct stat info {};
    // lstat rather than stat, so a symbolic link standing in for the directory fails S_ISDIR and
    // is refused.
    if (::lstat(QFile::encodeName(directory).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return u"no directory %1"_s.arg(directory);
    // The directory must be owned by the effective user and have no group or other permission
    // bits. For example, mode 0700 passes and 0750 is refused.
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return u"%1 is not a directory private to this user"_s.arg(directory);
    // An empty string means no problem was found; listen treats any other string as a reason to
    // refuse.
    return {};
}

} // namespace

void UiAutomation::startIfRequested()
{
    // With the variable unset, nothing is created and no socket is opened.
    const QString path = qEnvironmentVariable(kSocketVariable);
    if (path.isEmpty())
        return;
    auto* automation = new UiAutomation;
    automation->setParent(QCoreApplication::instance());
    // On failure the object is deleted at once, rather than lingering as a child of the
    // application.
    if (!automation->listen(path))
        delete automation;
}

bool UiAutomation::listen(const QString& path)
{
    if (const QString problem = unsafeDirectory(path); !problem.isEmpty()) {
        qWarning("ui automation: not started: %s", qPrintable(problem));
        return false;
    }
    // Clears a socket file left at that path, so listen can bind to it.
    QLocalServer::removeServer(path);
    // UserAccessOption limits access to the owner. The chmod after listen also sets the file to
    // 0600.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path)) {
        qWarning("ui automation: cannot listen: %s", qPrintable(m_server.errorString()));
        return false;
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    // Starts here and supplies the timestamps of every synthesised mouse event.
    m_clock.start();
    connect(&m_server, &QLocalServer::newConnection, this, &UiAutomation::accept);
    return true;
}

void UiAutomation::accept()
{
    // Takes every pending connection in one go, since several can queue before the signal is
    // handled.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Compares the connecting process's user with this one; a peer of any other user is cut
        // off before anything is read.
        if (!tunnel::isSameUserPeer(socket->socketDescriptor())) {
            qWarning("ui automation: refused a peer of another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Each socket deletes itself once disconnected, which is why serve watches it through a
        // QPointer.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { serve(socket); });
    }
}

void UiAutomation::serve(QLocalSocket* socket)
{
    // Rechecked after handle, since the socket may be gone by the time a request has been handled;
    // the loop then stops instead of using it.
    QPointer<QLocalSocket> guard(socket);
    // Only complete lines are handled; a partial line stays buffered until the next readyRead.
    while (guard && socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxRequestBytes);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // Input that is not a JSON object still gets an error reply, keeping exactly one reply per
        // line.
        QJsonObject reply = document.isObject() ? handle(document.object()) : failure(u"not a JSON object"_s);
        if (!guard)
            return;
        // The request's id, of any JSON type, is copied into the reply so a client can pair
        // replies with requests.
        if (document.isObject() && document.object().contains(u"id"_s))
            reply[u"id"_s] = document.object().value(u"id"_s);
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    }
    // Going over the limit with no complete line left means an oversized request; aborting stops
    // the buffer from growing.
    if (guard && socket->bytesAvailable() > kMaxRequestBytes)
        socket->abort();
}

QQuickWindow* UiAutomation::window() const
{
    // Every command acts on the first visible QQuickWindow in top-level order; the result is null
    // when none is shown.
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows)
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible())
            return quick;
    return nullptr;
}

QQuickItem* UiAutomation::target(const QJsonObject& request, QString* error) const
{
    QQuickWindow* main = window();
    if (!main) {
        *error = u"no window is shown"_s;
        return nullptr;
    }
    // Missing fields read as empty strings. With no name, only unnamed items match; with no
    // containing, there is no text filter.
    const QString name = request.value(u"name"_s).toString();
    const QString containing = request.value(u"containing"_s).toString();
    QQuickItem* found = nullptr;
    bool hidden = false;
    // Keeps the first shown match in pre-order. Hidden matches only set a flag, so the error can
    // tell "is not shown" apart from "no item".
    forEachItem(main->contentItem(), [&](QQuickItem* item) {
        if (found || !nameMatches(item->objectName(), name))
            return;
        // containing must appear, case-sensitively, in the item's shown texts joined by newlines,
        // so a phrase spread over two labels matches only if it includes the newline.
        if (!containing.isEmpty() && !shownTexts(item).join(u'\n').contains(containing, Qt::CaseSensitive))
            return;
        if (isShown(item))
            found = item;
        else
            hidden = true;
    });
    if (!found)
        *error = hidden ? u"%1 is not shown"_s.arg(name) : u"no item %1"_s.arg(name);
    return found;
}

QJsonObject UiAutomation::pointer(const QJsonObject& request, int type)
{
    QQuickWindow* main = window();
    if (!main)
        return failure(u"no window is shown"_s);
    // Without a name, x and y are scene coordinates taken as given, and missing ones become 0.
    QPointF point(request.value(u"x"_s).toDouble(), request.value(u"y"_s).toDouble());
    if (request.contains(u"name"_s)) {
        QString error;
        QQuickItem* item = target(request, &error);
        if (!item)
            return failure(error);
        const QJsonArray at = request.value(u"at"_s).toArray();
        // at gives fractions of the item's width and height and defaults to the centre. For
        // example, [0, 0] is the top-left corner and [1, 1] the bottom-right.
        const QPointF fraction(at.isEmpty() ? 0.5 : at.at(0).toDouble(), at.isEmpty() ? 0.5 : at.at(1).toDouble());
        point = item->mapToScene(QPointF(item->width() * fraction.x(), item->height() * fraction.y()));
    }
    // Asks the window system to activate the window before input is sent, so the events arrive the
    // way a real click would find them.
    if (!main->isActive())
        main->requestActivate();
    const QPointF global = main->mapToGlobal(point);
    const auto send = [&](QEvent::Type eventType) {
        // m_buttons carries the held button across separate press, move and release commands, so a
        // move after a press is a drag with the left button down.
        m_buttons = eventType == QEvent::MouseButtonPress     ? Qt::LeftButton
                    : eventType == QEvent::MouseButtonRelease ? Qt::NoButton
                                                              : m_buttons;
        // A move reports no changed button; a press or a release reports the left one.
        const Qt::MouseButton button = eventType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        qt_handleMouseEvent(main, point, global, m_buttons, button, eventType, Qt::NoModifier,
                            static_cast<int>(m_clock.elapsed() + m_skewMs));
        // Keeps the next press from counting as the second half of a double click.
        if (eventType == QEvent::MouseButtonRelease)
            m_skewMs += QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
    };
    if (type == QEvent::None) { // a click
        send(QEvent::MouseButtonPress);
        send(QEvent::MouseButtonRelease);
    } else {
        send(static_cast<QEvent::Type>(type));
    }
    // Replies with the scene point actually used, which tells the client where a named item was
    // hit.
    return {{u"ok"_s, true}, {u"x"_s, point.x()}, {u"y"_s, point.y()}};
}

QJsonObject UiAutomation::handle(const QJsonObject& request)
{
    const QString command = request.value(u"do"_s).toString();
    // Looked up once. items and the pointer commands also run without a window, giving an empty
    // list or their own error; every later command needs one.
    QQuickWindow* main = window();
    if (command == u"items") {
        const QString name = request.value(u"name"_s).toString();
        const QJsonArray properties = request.value(u"properties"_s).toArray();
        QJsonArray items;
        if (main)
            forEachItem(main->contentItem(), [&](QQuickItem* item) {
                // Unlike target, this describes every matching item, whether shown or not.
                if (nameMatches(item->objectName(), name))
                    items.append(describe(item, properties));
            });
        return {{u"ok"_s, true}, {u"items"_s, items}};
    }
    if (command == u"click")
        return pointer(request, QEvent::None);
    if (command == u"press")
        return pointer(request, QEvent::MouseButtonPress);
    if (command == u"move")
        return pointer(request, QEvent::MouseMove);
    if (command == u"release")
        return pointer(request, QEvent::MouseButtonRelease);
    if (!main)
        return failure(u"no window is shown"_s);
    if (command == u"texts")
        return {{u"ok"_s, true}, {u"texts"_s, QJsonArray::fromStringList(shownTexts(main->contentItem()))}};
    if (command == u"type" || command == u"key") {
        if (!main->isActive())
            main->requestActivate();
        if (command == u"key") {
            const int key = keyNamed(request.value(u"key"_s).toString());
            if (!key)
                return failure(u"unknown key"_s);
            qt_handleKeyEvent(main, QEvent::KeyPress, key, Qt::NoModifier);
            qt_handleKeyEvent(main, QEvent::KeyRelease, key, Qt::NoModifier);
        } else {
            const QString text = request.value(u"text"_s).toString();
            for (const QChar c : text) {
                // The key code is the upper-case character's code point, as Qt numbers letter
                // keys; the character itself goes in text, so lower case arrives as typed.
                const int key = c.toUpper().unicode();
                qt_handleKeyEvent(main, QEvent::KeyPress, key, Qt::NoModifier, QString(c));
                qt_handleKeyEvent(main, QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            }
        }
        // Reports which item ended up with active focus, so a test can see where the keys went;
        // empty when there is none or it has no name.
        QQuickItem* focused = main->activeFocusItem();
        return {{u"ok"_s, true}, {u"focus"_s, focused ? focused->objectName() : QString()}};
    }
    if (command == u"grab") {
        const QString path = request.value(u"path"_s).toString();
        // Only absolute paths ending in .png are accepted, so a picture never lands relative to
        // the working directory.
        if (!QFileInfo(path).isAbsolute() || !path.endsWith(u".png"_s))
            return failure(u"grab needs an absolute path ending in .png"_s);
        // A null image and a failed save both end in the same failure reply.
        const QImage image = main->grabWindow();
        if (image.isNull() || !image.save(path, "PNG"))
            return failure(u"cannot save a picture of the window to %1"_s.arg(path));
        return {{u"ok"_s, true}, {u"width"_s, image.width()}, {u"height"_s, image.height()}};
    }
    if (command == u"set") {
        // A property of a named item, for what no pointer reaches in time:
        // scrolling a list of thousands of rows from end to end.
        QString error;
        QQuickItem* item = target(request, &error);
        if (!item)
            return failure(error);
        const QByteArray property = request.value(u"property"_s).toString().toUtf8();
        // setProperty returns false when the item declares no such property, so a mistyped name
        // comes back as an error.
        if (!item->setProperty(property.constData(), request.value(u"value"_s).toVariant()))
            return failure(u"cannot set %1"_s.arg(QString::fromUtf8(property)));
        return {{u"ok"_s, true}};
    }
    if (command == u"resize") {
        // Missing width or height read as 0.
        main->resize(request.value(u"width"_s).toInt(), request.value(u"height"_s).toInt());
        return {{u"ok"_s, true}};
    }
    if (command == u"minimize") {
        main->showMinimized();
        return {{u"ok"_s, true}};
    }
    if (command == u"restore") {
        main->showNormal();
        return {{u"ok"_s, true}};
    }
    if (command == u"close") {
        // After the reply has left: closing the last window ends the process.
        QTimer::singleShot(0, main, [main]() { main->close(); });
        return {{u"ok"_s, true}};
    }
    // Any other do value, a missing one included, reaches here only while a window is shown.
    return failure(u"unknown command %1"_s.arg(command));
}

} // namespace norv
