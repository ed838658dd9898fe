#pragma once

#include <optional>

#include <QStringList>
#include <QTimer>

#include "services/vpn_service.h"
#include "utils/exception.h"

namespace testsupport {

// A VPN service without an engine: it records what the application state asks
// of it, answers as a running tunnel would, and reports status and delay
// events on a later turn of the event loop like the real one.
class FakeVpnService : public norv::VpnService {
public:
    FakeVpnService() : norv::VpnService([] { return std::unique_ptr<norv::VpnEngine>(); }) {}

    // "start", "reload", "stop", "select:<tag>", "urlTest", "adopt", "attach", in order.
    QStringList calls;
    QList<norv::VpnSession> started;
    QList<norv::VpnSession> reloaded;

    // Set to make the operation fail with this message.
    std::optional<QString> startError;
    std::optional<QString> reloadError;
    std::optional<QString> stopError;
    std::optional<QString> selectError;
    std::optional<QString> urlTestError;
    // Report `started` after a successful start (as the tunnel coming up would).
    bool reportStarted = true;
    // Sent as one delay event after each urlTestAll.
    norv::VpnDelays urlTestResults;

    norv::VpnSession lastSession() const { return started.isEmpty() ? norv::VpnSession() : started.last(); }

    // A tunnel already running with these servers and no session known.
    void runWithoutSession(const QSet<QString>& tags) { setRunning(std::nullopt, tags); }

    // Reports a status on the next turn of the event loop.
    void report(norv::VpnConnectionStatus status)
    {
        QTimer::singleShot(0, this, [this, status] { Q_EMIT this->status(status); });
    }
    // The kill switch blocks, or no longer does, as the tunnel would say.
    void reportBlocking(bool blocking) { setBlocking(blocking); }
    QCoro::Task<bool> checkBlocking() override { co_return isBlocking(); }
    void reportDelays(const norv::VpnDelays& delays)
    {
        QTimer::singleShot(0, this, [this, delays] { Q_EMIT delay(delays); });
    }

    QCoro::Task<void> startSession(norv::VpnSession session) override
    {
        calls.append(QStringLiteral("start"));
        started.append(session);
        if (startError)
            throw norv::Exception(*startError);
        const QSet<QString> tags = session.tags();
        setRunning(std::move(session), tags);
        if (reportStarted)
            report(norv::VpnConnectionStatus::started);
        co_return;
    }

    QCoro::Task<void> reloadSession(norv::VpnSession session) override
    {
        calls.append(QStringLiteral("reload"));
        reloaded.append(session);
        if (reloadError)
            throw norv::Exception(*reloadError);
        const QSet<QString> tags = session.tags();
        setRunning(std::move(session), tags);
        co_return;
    }

    QCoro::Task<void> stopVpn() override
    {
        calls.append(QStringLiteral("stop"));
        if (stopError)
            throw norv::Exception(*stopError);
        setRunning(std::nullopt, {});
        // The user's stop ends the kill switch's block.
        setBlocking(false);
        report(norv::VpnConnectionStatus::stopped);
        co_return;
    }

    QCoro::Task<void> selectServer(QString id) override
    {
        calls.append(QStringLiteral("select:") + id);
        if (selectError)
            throw norv::Exception(*selectError);
        if (!current())
            throw norv::Exception(QStringLiteral("Нет текущей сессии"));
        const std::optional<QString> pinned = id == QStringLiteral("auto") ? std::nullopt : std::optional<QString>(id);
        setRunning(current()->copyWith(pinned), runningTags());
        co_return;
    }

    bool adoptSession(const norv::VpnSession& session) override
    {
        calls.append(QStringLiteral("adopt"));
        if (current())
            return true;
        if (session.tags() != runningTags())
            return false;
        setRunning(session, runningTags());
        return true;
    }

    void attach() override { calls.append(QStringLiteral("attach")); }

    QCoro::Task<void> urlTestAll() override
    {
        calls.append(QStringLiteral("urlTest"));
        if (urlTestError)
            throw norv::Exception(*urlTestError);
        if (!urlTestResults.isEmpty())
            reportDelays(urlTestResults);
        co_return;
    }
};

} // namespace testsupport
