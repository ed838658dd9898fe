// Messages that cross a channel. The first byte picks the decoder.
#include <optional>

#include "fuzz_support.h"
#include "standard_codec.h"

using namespace fuzzsupport;
using namespace toolkit;

namespace {

// Decodes, or none when the decoder refuses the bytes as malformed.
template <typename Decode>
auto decoded(Decode decode) -> std::optional<decltype(decode())>
{
    try {
        return decode();
    } catch (const CodecError&) {
        return std::nullopt;
    }
}

// What was decoded encodes to bytes that decode again, to something that
// encodes the same (compared as bytes: NaN is not equal to itself).
template <typename Decode, typename Encode>
void checkRoundTrip(const QByteArray& message, Decode decode, Encode encode)
{
    const auto first = decoded([&] { return decode(message); });
    if (!first)
        return;
    const QByteArray encoded = encode(*first);
    const auto second = decoded([&] { return decode(encoded); });
    check(second.has_value(), "what was decoded encodes to a readable message");
    check(encode(*second) == encoded, "a decoded message re-encodes the same");
}

QByteArray encodeEnvelope(const MethodEnvelope& envelope)
{
    return envelope.success ? StandardMethodCodec::encodeSuccessEnvelope(envelope.result)
                            : StandardMethodCodec::encodeErrorEnvelope(envelope.errorCode, envelope.errorMessage,
                                                                       envelope.errorDetails);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray message = bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: checkRoundTrip(message, StandardMessageCodec::decode, StandardMessageCodec::encode); break;
    case 1:
        checkRoundTrip(message, StandardMethodCodec::decodeMethodCall, StandardMethodCodec::encodeMethodCall);
        break;
    default: checkRoundTrip(message, StandardMethodCodec::decodeEnvelope, encodeEnvelope); break;
    }
    return 0;
}
