#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;
class QQuickItem;
class QQuickWindow;

namespace norv {

// A remote control of the interface for end-to-end tests, off unless
// NORV_AUTOMATION_SOCKET names a socket path. It listens there (0600, in a
// directory that must already be ours and 0700) and serves only peers running
// as our own user. Requests and replies are JSON objects, one a line:
//   {"do":"items","name":N}                 every item with objectName N ("row_*": a prefix)
//   {"do":"click","name":N[,"containing":T][,"at":[fx,fy]]}
//   {"do":"press"|"move"|"release", ...}   the parts of a click or a drag
//   {"do":"type","text":T}  {"do":"key","key":"Return"|"Backspace"|...}
//   {"do":"texts"}                          every text shown in the window
//   {"do":"set","name":N,"property":P,"value":V}  a property of the first shown item N
//   {"do":"resize","width":W,"height":H}  {"do":"minimize"}  {"do":"restore"}  {"do":"close"}
//   {"do":"grab","path":P}                 a PNG of the window as drawn, at the absolute path P
// Input goes through the window system queue, as a user's would.
class UiAutomation : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kSocketVariable = "NORV_AUTOMATION_SOCKET";

    // Starts serving when the variable is set; warns and serves nothing when
    // the path is unsafe. The object lives as long as the application.
    static void startIfRequested();

    // Listens on `path`; false (with a warning) when the directory is not
    // private to us or the socket cannot be made.
    bool listen(const QString& path);
    QString serverPath() const { return m_server.fullServerName(); }

    // Answers one request; public for the tests of the commands.
    QJsonObject handle(const QJsonObject& request);

private:
    void accept();
    void serve(QLocalSocket* socket);
    QQuickWindow* window() const;
    QQuickItem* target(const QJsonObject& request, QString* error) const;
    QJsonObject pointer(const QJsonObject& request, int type);

    QLocalServer m_server;
    QElapsedTimer m_clock;
    qint64 m_skewMs = 0;
    Qt::MouseButtons m_buttons = Qt::NoButton;
};

} // namespace norv
