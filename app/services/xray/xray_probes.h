#pragma once

#include <chrono>
#include <functional>

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

namespace norv {

// Delays measured through the running core: each server has a loopback HTTP
// proxy inbound routed to it alone, so a request sent through that proxy
// travels through that server.
class XrayProbes {
public:
    struct ProxyCheck {
        // The connectivity-check URL (answers 204 No Content).
        QUrl target;
        // Bounds the connection, the wait for the response head and every
        // stall while the body arrives.
        std::chrono::milliseconds timeout{10000};

        static ProxyCheck standard();
    };

    using ResultCallback = std::function<void(const QString& tag, int delayMs)>;

    // Every outbound tag except the fixed "direct", "block" and "dns-out";
    // empty for an empty or unreadable document.
    static QSet<QString> serverTags(const QString& configText);

    // Server tag -> port of its probe inbound. Empty for an empty text;
    // throws when the text is not a document of the expected shape.
    static QHash<QString, int> probePorts(const QString& configText);

    // Measures every server of the document at once; `onResult` gets each
    // delay (-1: no answer) as it arrives. Throws like probePorts.
    static QCoro::Task<void> measureAll(QString configText, ResultCallback onResult,
                                        ProxyCheck check = ProxyCheck::standard());

    // Two requests through the proxy on the loopback `port`, on one client so
    // the second reuses the connection: the second delay, or the first when
    // the second fails; -1 when the first fails.
    static QCoro::Task<int> viaProxy(int port, ProxyCheck check = ProxyCheck::standard());
};

} // namespace norv
