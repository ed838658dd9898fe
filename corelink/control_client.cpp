/*
 * Implements the app side of a local-socket control channel to a running tunnel extension. open()
 * connects, checks that the peer runs as the same user, sends a hello request, and checks the
 * identifier it answers before storing the status snapshot and pid. request() writes a frame with
 * a fresh id and parks a completion in m_pending under that id, with a timer that fails it after
 * the limit. readFrames() feeds incoming bytes to the frame reader, and handleMessage() either
 * replaces the snapshot on a status event or completes the matching pending request through a
 * queued call. A lost connection or the client's destruction fails every pending request with an
 * error text.
 */
#include "control_client.h"

#include <QCoreApplication>
#include <QTimer>

#include "callback_awaiter.h"
#include "control_protocol.h"
#include "json_text.h"
#include "log_categories.h"
#include "peer_credentials.h"
#include "signal_wait.h"
#include "tunnel_error.h"

namespace corelink {

using Json = nlohmann::ordered_json;
using norv::tunnel::fromStd;
using norv::tunnel::textMember;

StatusSnapshot StatusSnapshot::fromJson(const Json& json)
{
    StatusSnapshot snapshot;
    const auto status = json.find("status");
    // A missing or non-integer "status" gives VpnStatus::invalid rather than the struct's default
    // of disconnected.
    snapshot.status = status != json.end() && status->is_number_integer() ? vpnStatusFromNumber(status->get<int>())
                                                                          : VpnStatus::invalid;
    const auto date = json.find("connectedDate");
    if (date != json.end() && date->is_number())
        snapshot.connectedDate = QDateTime::fromMSecsSinceEpoch(date->get<qint64>());
    snapshot.lastError = textMember(json, "lastError");
    const auto blocking = json.find("blocking");
    // Only a JSON boolean true sets blocking; {"blocking":"yes"} leaves it false.
    snapshot.blocking = blocking != json.end() && blocking->is_boolean() && blocking->get<bool>();
    return snapshot;
}

// The socket is a child of this client and is freed with it. Its readyRead and disconnected
// signals drive all incoming traffic and the loss handling.
ControlClient::ControlClient(QObject* parent) : QObject(parent), m_socket(new QLocalSocket(this))
{
    connect(m_socket, &QLocalSocket::readyRead, this, &ControlClient::readFrames);
    connect(m_socket, &QLocalSocket::disconnected, this, &ControlClient::connectionLost);
}

ControlClient::~ControlClient()
{
    // Completions run later from the event loop, after this object is gone; request() touches
    // nothing of this after it resumes.
    failPending(QStringLiteral("The connection to the tunnel extension was closed"));
}

QCoro::Task<bool> ControlClient::open(QString socketPath, QString identifier, std::chrono::milliseconds limit)
{
    // The client may be deleted while a co_await is suspended, so self is checked before members
    // are used after each wait.
    QPointer<ControlClient> self(this);
    m_socket->connectToServer(socketPath);
    // connectToServer may succeed or fail at once, so it waits only while still connecting. Either
    // connected or errorOccurred, or the limit, ends the wait.
    if (m_socket->state() == QLocalSocket::ConnectingState)
        co_await firstSignal(m_socket, limit, &QLocalSocket::connected, &QLocalSocket::errorOccurred);
    if (!self)
        co_return false;
    if (m_socket->state() != QLocalSocket::ConnectedState) {
        m_socket->abort();
        co_return false;
    }
    // The peer's credentials are read from the connected descriptor; a socket served by another
    // user is dropped before anything is sent to it.
    if (!norv::tunnel::isSameUserPeer(m_socket->socketDescriptor())) {
        qCWarning(lcControl) << "refusing a tunnel extension socket served by another user:" << socketPath;
        m_socket->abort();
        co_return false;
    }
    Json hello;
    try {
        // The hello goes through request(), so it is bounded by the same limit. m_open is still
        // false here, so a disconnect during the hello does not emit closed().
        hello = co_await request(norv::tunnel::method::hello, Json::object(), limit);
    } catch (const TunnelError&) {
        if (self)
            m_socket->abort();
        co_return false;
    }
    if (!self)
        co_return false;
    // textMember gives no value when the member is absent, which also counts as a mismatch.
    if (textMember(hello, "identifier") != identifier) {
        qCWarning(lcControl) << "the extension at" << socketPath << "serves another identifier";
        m_socket->abort();
        co_return false;
    }
    m_snapshot = StatusSnapshot::fromJson(hello);
    const auto pid = hello.find("pid");
    // pid is 0 when the hello has no integer "pid".
    m_pid = pid != hello.end() && pid->is_number_integer() ? pid->get<qint64>() : 0;
    // Taken from the current socket state, since the connection may have dropped while the hello
    // reply was queued.
    m_open = m_socket->state() == QLocalSocket::ConnectedState;
    co_return m_open;
}

QCoro::Task<Json> ControlClient::request(std::string method, Json arguments, std::chrono::milliseconds limit)
{
    // This checks the socket, not m_open, which lets open() send its hello before m_open is set.
    if (m_socket->state() != QLocalSocket::ConnectedState)
        throw TunnelError(QStringLiteral("The tunnel extension is not running"));
    // Ids start at 1 and rise per client; a reply is matched to its waiting request only by this
    // id.
    const qint64 id = m_nextId++;
    Json message = {{"id", id}, {"method", method}};
    // Members of an argument object sit at the top level beside id and method, and update() lets a
    // member named "id" or "method" replace them. A non-object argument is left out.
    if (arguments.is_object())
        message.update(arguments);
    m_socket->write(norv::tunnel::encodeFrame(message));

    // Named, not a temporary: g++ 12 destroys a temporary awaiter twice.
    toolkit::CallbackAwaiter<Reply> answered([this, id, limit](Completion done) {
        // Whichever comes first, a reply, the timer or failPending(), removes the entry and
        // completes it. The others then find no entry and do nothing. The timer is parented to
        // this and does not fire once the client is destroyed.
        m_pending.emplace(id, std::move(done));
        QTimer::singleShot(limit, this, [this, id] {
            const auto found = m_pending.find(id);
            if (found == m_pending.end())
                return;
            auto completion = std::move(found->second);
            m_pending.erase(found);
            completion(Reply{false, {}, QStringLiteral("The tunnel extension did not answer in time")});
        });
    });
    const Reply reply = co_await answered;
    // `this` may be gone by now; only the reply is used.
    if (!reply.ok)
        throw TunnelError(reply.error);
    co_return reply.result;
}

void ControlClient::close()
{
    // abort() drops the connection at once and discards any unsent data.
    m_socket->abort();
}

void ControlClient::readFrames()
{
    // A slot reacting to statusEvent may delete this client, so the loop stops as soon as self is
    // cleared.
    QPointer<ControlClient> self(this);
    m_reader.append(m_socket->readAll());
    while (self) {
        std::optional<Json> message;
        try {
            // next() gives one complete frame per call and nothing while more bytes are needed. A
            // malformed frame drops the whole connection.
            message = m_reader.next();
        } catch (const norv::tunnel::FrameError& error) {
            qCWarning(lcControl) << "dropping the extension connection:" << error.what();
            m_socket->abort();
            return;
        }
        if (!message)
            return;
        handleMessage(*message);
    }
}

void ControlClient::handleMessage(const Json& message)
{
    // Status events carry no id and replace the entire snapshot, not single fields.
    if (textMember(message, "event") == QStringLiteral("status")) {
        m_snapshot = StatusSnapshot::fromJson(message);
        Q_EMIT statusEvent();
        return;
    }
    const auto id = message.find("id");
    // A reply without an integer id, or with an id no longer pending, as after its timeout, is
    // ignored.
    if (id == message.end() || !id->is_number_integer())
        return;
    const auto found = m_pending.find(id->get<qint64>());
    if (found == m_pending.end())
        return;
    Completion completion = std::move(found->second);
    m_pending.erase(found);
    Reply reply;
    // A text "error" member makes the reply a failure whatever else it holds. Otherwise a missing
    // "result" becomes JSON null.
    if (const auto error = textMember(message, "error")) {
        reply.error = *error;
    } else {
        reply.ok = true;
        reply.result = message.value("result", Json(nullptr));
    }
    // Resume the waiting coroutine from the event loop, not from inside the
    // socket's signal: it may well drop this connection.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completion, reply] { completion(reply); }, Qt::QueuedConnection);
}

void ControlClient::connectionLost()
{
    // closed() is emitted only after a successful open(), so a failed open() never signals it.
    const bool wasOpen = m_open;
    m_open = false;
    failPending(QStringLiteral("The tunnel extension closed the connection"));
    if (wasOpen)
        Q_EMIT closed();
}

void ControlClient::failPending(const QString& message)
{
    // The map is moved out and cleared first, so m_pending is empty before any completion runs.
    // Each completion is copied into its own queued call.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& [id, completion] : pending)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [completion, message] {
                completion(Reply{false, {}, message});
            },
            Qt::QueuedConnection);
}

} // namespace corelink
