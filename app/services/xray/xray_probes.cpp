/*
 * Measures per-server delays by reading the core's JSON configuration and sending HTTP checks
 * through each server's loopback probe proxy. probePorts pairs each server tag with the port of
 * the probe inbound that a single-inbound routing rule pins to it. measureAll starts one viaProxy
 * per pair at the same time and hands each delay to the callback. viaProxy runs measureOnce twice
 * on one network manager. serverTags reads only outbound tags and turns any parse or shape error
 * into an empty set, while probePorts turns such errors into std::invalid_argument.
 */
#include "xray_probes.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>

#include <nlohmann/json.hpp>

#include "tunnel_contract.h"
#include "utils/defaults.h"
#include "utils/http_exchange.h"

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace norv {
namespace {

// Network objects still have events queued for them when a wait ends; the
// event loop deletes them once those are delivered.
struct LaterDeleter {
    // The unique_ptr gives up the object when the coroutine frame ends, but the deletion itself
    // waits for the event loop.
    void operator()(QObject* object) const { object->deleteLater(); }
};
template <typename T>
using QObjectLater = std::unique_ptr<T, LaterDeleter>;

// These tags lead to no server, so they are neither listed as servers nor probed.
bool isFixedOutbound(const std::string& tag)
{
    using namespace tunnelcontract;
    return tag == kDirectTag || tag == kBlockTag || tag == kDnsOutTag;
}

// One GET of the check URL through the probe proxy: elapsed milliseconds
// when it answered 204, none for any other status. Throws when the request
// fails outright.
QCoro::Task<std::optional<int>> measureOnce(QNetworkAccessManager* client, int port,
                                            const XrayProbes::ProxyCheck& check)
{
    QNetworkRequest request(check.target);
    // A redirect comes back with its own status instead of being followed, so a 302 counts as no
    // answer rather than as the 204 it might lead to.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    HttpOptions options{.limits{.silence = check.timeout}};
    // The port comes from probePorts; it is narrowed to quint16 as the proxy port.
    options.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromLatin1(tunnelcontract::kLoopbackHost),
                                  static_cast<quint16>(port));
    QElapsedTimer stopwatch;
    stopwatch.start();
    const HttpResponse response = co_await sendHttp(*client, "GET", request, {}, std::move(options));
    // The time is read before the status is checked, so it covers the connection through the proxy
    // and the full exchange for any status.
    const qint64 elapsed = stopwatch.elapsed();
    if (response.status != 204)
        co_return std::nullopt;
    co_return static_cast<int>(elapsed);
}

} // namespace

XrayProbes::ProxyCheck XrayProbes::ProxyCheck::standard()
{
    return ProxyCheck{QUrl(defaults::connectivityCheckUrl()), std::chrono::milliseconds(10000)};
}

QSet<QString> XrayProbes::serverTags(const QString& configText)
{
    QSet<QString> tags;
    // An empty text is not parsed at all.
    if (configText.isEmpty())
        return tags;
    try {
        const json document = json::parse(configText.toStdString());
        // A non-object document, or any non-object outbound below, empties the whole result
        // instead of keeping the tags already seen; a missing or null "outbounds" gives an empty
        // set.
        if (!document.is_object())
            return {};
        const auto outbounds = document.find("outbounds");
        if (outbounds == document.end() || outbounds->is_null())
            return tags;
        // get_ref throws when "outbounds" is not an array; the catch below turns that into an
        // empty set.
        for (const json& outbound : outbounds->get_ref<const json::array_t&>()) {
            if (!outbound.is_object())
                return {};
            const auto tag = outbound.find("tag");
            // Only string tags count, and a repeated tag is kept once by the set.
            if (tag != outbound.end() && tag->is_string() && !isFixedOutbound(tag->get_ref<const std::string&>()))
                tags.insert(QString::fromStdString(tag->get<std::string>()));
        }
    } catch (const std::exception&) {
        return {};
    }
    return tags;
}

QHash<QString, int> XrayProbes::probePorts(const QString& configText)
{
    QHash<QString, int> ports;
    if (configText.isEmpty())
        return ports;
    json document;
    try {
        document = json::parse(configText.toStdString());
    } catch (const json::exception& error) {
        // A parse failure and a shape failure each become std::invalid_argument, so callers handle
        // one exception type.
        throw std::invalid_argument(std::string("core configuration is not JSON: ") + error.what());
    }
    try {
        // Probe inbound tag -> server tag, from the rules that pin each probe inbound.
        std::map<std::string, std::string> serverOfProbe;
        // at() throws when "routing" or "rules" is missing; the outer catch turns that into
        // invalid_argument.
        for (const json& rule : document.at("routing").at("rules").get_ref<const json::array_t&>()) {
            const auto inboundTag = rule.find("inboundTag");
            const auto outboundTag = rule.find("outboundTag");
            // Only a rule naming exactly one inbound can pin a probe; a rule listing two inbound
            // tags is skipped.
            if (inboundTag == rule.end() || !inboundTag->is_array() || inboundTag->size() != 1)
                continue;
            const json& probe = inboundTag->front();
            if (!probe.is_string() || !probe.get_ref<const std::string&>().starts_with(tunnelcontract::kProbeTagPrefix))
                continue;
            if (outboundTag == rule.end() || !outboundTag->is_string())
                continue;
            // A later rule for the same probe inbound replaces an earlier one.
            serverOfProbe[probe.get<std::string>()] = outboundTag->get<std::string>();
        }
        for (const json& inbound : document.at("inbounds").get_ref<const json::array_t&>()) {
            if (!inbound.is_object())
                continue;
            const auto tag = inbound.find("tag");
            if (tag == inbound.end() || !tag->is_string())
                continue;
            const auto server = serverOfProbe.find(tag->get<std::string>());
            if (server == serverOfProbe.end())
                continue;
            // A probe inbound with no "port" throws out_of_range, which is reported as an
            // unexpected shape.
            const json& port = inbound.at("port");
            if (!port.is_number())
                throw std::invalid_argument("probe inbound port is not a number");
            // A fractional port is truncated toward zero, e.g. 1080.9 gives 1080; if two probe
            // inbounds route to one server, insert keeps the later inbound's port.
            ports.insert(QString::fromStdString(server->second), static_cast<int>(port.get<double>()));
        }
    } catch (const json::exception& error) {
        throw std::invalid_argument(std::string("core configuration has an unexpected shape: ") + error.what());
    }
    return ports;
}

QCoro::Task<void> XrayProbes::measureAll(QString configText, ResultCallback onResult, ProxyCheck check)
{
    // probePorts runs before any probe starts, so a malformed document measures nothing.
    const QHash<QString, int> ports = probePorts(configText);
    // The lambda captures nothing and takes its arguments by value, so each coroutine frame owns
    // its tag and check; the callback is reached through a pointer into this frame, which stays
    // valid because every task is awaited below.
    auto probeOne = [](QString tag, int port, ResultCallback* callback, ProxyCheck check) -> QCoro::Task<void> {
        const int delay = co_await viaProxy(port, std::move(check));
        if (*callback)
            (*callback)(tag, delay);
    };
    // All start at once; awaiting them in turn waits for every one.
    std::vector<QCoro::Task<void>> running;
    running.reserve(ports.size());
    for (auto it = ports.cbegin(); it != ports.cend(); ++it)
        running.push_back(probeOne(it.key(), it.value(), &onResult, check));
    // Callbacks fire in the order the probes finish, not in the order they are awaited here.
    for (auto& task : running)
        co_await std::move(task);
}

QCoro::Task<int> XrayProbes::viaProxy(int port, ProxyCheck check)
{
    // One manager for both measures: the second reuses the first's connection.
    const QObjectLater<QNetworkAccessManager> client(new QNetworkAccessManager);
    std::optional<int> first;
    try {
        first = co_await measureOnce(client.get(), port, check);
    } catch (const std::exception&) {
        co_return -1;
    }
    // A failed or non-204 first request means the server gave no answer, and the second request is
    // skipped.
    if (!first)
        co_return -1;
    try {
        const std::optional<int> second = co_await measureOnce(client.get(), port, check);
        // The second timing is preferred; a non-204 second answer falls back to the first timing.
        co_return second.value_or(*first);
    } catch (const std::exception&) {
        co_return *first;
    }
}

} // namespace norv
