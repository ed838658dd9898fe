#pragma once

#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <nlohmann/json.hpp>

namespace norv::tunnel {

// A configuration is a few hundred kilobytes at most; anything near this is a
// broken or hostile peer.
inline constexpr qsizetype kMaxFrameSize = 16 * 1024 * 1024;

class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A 4-byte big-endian length, then that many bytes of UTF-8 JSON.
QByteArray encodeFrame(const nlohmann::ordered_json& message);

// Collects bytes from a stream and cuts them into messages.
class FrameReader {
public:
    void append(const QByteArray& bytes) { m_buffer.append(bytes); }

    // The next complete message, or nothing while bytes are missing. Throws
    // FrameError for an oversized frame or a body that is not a JSON object;
    // the stream cannot be trusted after that.
    std::optional<nlohmann::ordered_json> next();

private:
    QByteArray m_buffer;
};

} // namespace norv::tunnel
