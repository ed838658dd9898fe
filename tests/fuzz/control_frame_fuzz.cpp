// norv-tunnel's control socket: bytes as a peer sends them, cut into reads
// of a size the first byte picks, then each message's request members.
#include <vector>

#include "control_frame.h"
#include "fuzz_support.h"
#include "json_text.h"

using namespace fuzzsupport;
using norv::tunnel::FrameError;
using norv::tunnel::FrameReader;
using Json = nlohmann::ordered_json;

namespace {

// Every message the reader gives before the stream ends or breaks.
std::vector<Json> readAll(FrameReader& reader)
{
    std::vector<Json> messages;
    try {
        while (auto message = reader.next())
            messages.push_back(std::move(*message));
    } catch (const FrameError&) {
    }
    return messages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype chunk = data[0] % 64 + 1;
    const QByteArray stream = bytes(data + 1, size - 1);

    FrameReader reader;
    std::vector<Json> messages;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        reader.append(stream.mid(at, chunk));
        std::vector<Json> more = readAll(reader);
        messages.insert(messages.end(), more.begin(), more.end());
    }

    QByteArray again;
    for (const Json& message : messages) {
        check(message.is_object(), "every message is an object");
        // The members the extension reads from a request.
        const auto id = message.find("id");
        if (id != message.end() && id->is_number_integer())
            (void)id->get<qint64>();
        (void)norv::tunnel::textMember(message, "method");
        if (const auto text = norv::tunnel::textMember(message, "data"))
            (void)QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        (void)norv::tunnel::textMember(message.value("options", Json::object()), "configJson");
        again += norv::tunnel::encodeFrame(message);
    }

    // What was read, written again in one piece, reads back the same.
    FrameReader second;
    second.append(again);
    check(readAll(second) == messages, "the messages read back as written");
    check(!second.next(), "nothing is left over");
    return 0;
}
