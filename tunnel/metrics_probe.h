#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace norv::tunnel {

// The core's metrics endpoint named by the configuration's "metrics"
// "listen" address, or none when the configuration has no metrics listener.
std::optional<QUrl> metricsUrl(const nlohmann::ordered_json& configuration);

// Asks the metrics endpoint until it answers with a JSON object. False when
// `limit` passes or `keepWaiting` turns false first.
class MetricsProbe {
public:
    MetricsProbe();

    QCoro::Task<bool> waitUntilAnswering(QUrl url, std::chrono::milliseconds limit, std::function<bool()> keepWaiting);

private:
    QCoro::Task<bool> answers(const QUrl& url);

    QNetworkAccessManager m_network;
};

} // namespace norv::tunnel
