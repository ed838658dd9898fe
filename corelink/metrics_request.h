#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QUrl>

class QObject;

namespace corelink {

// One GET of a plain HTTP address on loopback, served on this thread: the
// body of a 200 answer, or nothing on any failure, once `limit` has passed,
// or when `owner` goes away (the connection is its child).
//
// The traffic sampler asks once a second. A network access manager serves
// its replies from a worker thread whose hand-offs wake this thread several
// times per request; a socket on this thread costs one wake for the answer.
QCoro::Task<std::optional<QByteArray>> getLoopback(QObject* owner, QUrl url, std::chrono::milliseconds limit);

} // namespace corelink
