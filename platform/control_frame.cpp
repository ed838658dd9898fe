/*
 * Frames control messages as a 4-byte big-endian length and a JSON body, and cuts a byte stream
 * back into such messages. Both directions enforce kMaxFrameSize on the body.
 */
#include "control_frame.h"

#include <QtEndian>

namespace norv::tunnel {

QByteArray encodeFrame(const nlohmann::ordered_json& message)
{
    const std::string body = message.dump();
    if (static_cast<qsizetype>(body.size()) > kMaxFrameSize)
        throw FrameError("control message too large");
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(body.size()), frame.data());
    frame.append(body.data(), static_cast<qsizetype>(body.size()));
    return frame;
}

std::optional<nlohmann::ordered_json> FrameReader::next()
{
    if (m_buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    // The length is checked before waiting for the body, so a bogus header cannot make the buffer
    // grow toward 4 GiB.
    if (length > static_cast<quint32>(kMaxFrameSize))
        throw FrameError("control message too large");
    if (m_buffer.size() < 4 + static_cast<qsizetype>(length))
        return std::nullopt;
    const QByteArray body = m_buffer.mid(4, length);
    m_buffer.remove(0, 4 + static_cast<qsizetype>(length));
    // With exceptions off, bad JSON gives a discarded value, which the object check rejects.
    auto message = nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (!message.is_object())
        throw FrameError("control message is not a JSON object");
    return message;
}

} // namespace norv::tunnel
