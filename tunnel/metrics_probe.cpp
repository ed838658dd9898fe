/*
 * metricsUrl turns the configuration's metrics listen address into an HTTP URL; MetricsProbe polls
 * it with GET requests, each cut off after 1 s and 150 ms apart, until a reply parses as a JSON
 * object, the deadline passes or keepWaiting turns false.
 */
#include "metrics_probe.h"

#include <QNetworkProxy>
#include <QNetworkReply>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>

#include "json_text.h"

namespace norv::tunnel {

using namespace std::chrono_literals;

std::optional<QUrl> metricsUrl(const nlohmann::ordered_json& configuration)
{
    const auto metrics = configuration.find("metrics");
    if (metrics == configuration.end())
        return std::nullopt;
    const auto listen = textMember(*metrics, "listen");
    if (!listen || listen->isEmpty())
        return std::nullopt;
    QUrl url(QStringLiteral("http://%1/debug/vars").arg(*listen), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0)
        return std::nullopt;
    return url;
}

MetricsProbe::MetricsProbe()
{
    // The listener is on loopback; a proxy from the environment must not see it.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

QCoro::Task<bool> MetricsProbe::waitUntilAnswering(QUrl url, std::chrono::milliseconds limit,
                                                   std::function<bool()> keepWaiting)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (keepWaiting() && std::chrono::steady_clock::now() < deadline) {
        const bool answered = co_await answers(url);
        // keepWaiting is asked again so that a stop that came during the request still yields
        // false.
        if (answered)
            co_return keepWaiting();
        co_await QCoro::sleepFor(150ms);
    }
    co_return false;
}

QCoro::Task<bool> MetricsProbe::answers(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(1000);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(m_network.get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError)
        co_return false;
    const QByteArray body = reply->readAll();
    // With exceptions off, a body that is not JSON parses to a discarded value, which is not an
    // object.
    co_return nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false).is_object();
}

} // namespace norv::tunnel
