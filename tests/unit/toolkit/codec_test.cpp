/*
 * Checks StandardMessageCodec, which turns EncodableValue trees into bytes and back, and
 * StandardMethodCodec, which wraps method calls and success or error envelopes on top of it.
 * Values survive a round trip unchanged, and maps keep their insertion order and their non-string
 * keys. Every malformed input, whether truncated, oversized, too deeply nested or followed by
 * extra bytes, throws CodecError rather than returning a partial value.
 */
#include <limits>

#include <gtest/gtest.h>

#include "standard_codec.h"

using namespace toolkit;

namespace {

EncodableValue nested()
{
    // Non-ASCII text, an emoji outside the basic plane and a non-string key exercise multi-byte
    // UTF-8 lengths and mixed key types.
    EncodableMap inner{{"ключ", "значение 🚀"}, {EncodableValue(std::int64_t(7)), EncodableList{}}};
    EncodableMap outer{
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"pi", 3.141592653589793},
        {"flags", EncodableList{true, false, EncodableValue()}},
        {"bytes", EncodableBytes{0, 255, 10}},
        {"empty map", EncodableMap{}},
        {"empty text", ""},
        {"inner", inner},
    };
    return outer;
}

} // namespace

TEST(StandardMessageCodec, RoundTripsNestedValues)
{
    // Empty strings and containers sit beside the extremes, so that zero lengths are encoded and
    // decoded as well.
    const std::vector<EncodableValue> values{
        {},
        true,
        false,
        0,
        -1,
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::int64_t>::min(),
        0.5,
        -0.0,
        "",
        "日本語 ✓",
        EncodableBytes{},
        EncodableList{},
        EncodableMap{},
        nested(),
    };
    for (const auto& value : values)
        EXPECT_EQ(StandardMessageCodec::decode(StandardMessageCodec::encode(value)), value);
}

TEST(StandardMessageCodec, KeepsMapOrderAndKeyTypes)
{
    // The keys are given out of sorted order and include a bool, so decode must keep the order of
    // entries rather than sort them.
    EncodableMap map{{"z", 1}, {"a", 2}, {EncodableValue(true), 3}};
    const auto decoded = StandardMessageCodec::decode(StandardMessageCodec::encode(map));
    const auto* back = decoded.get<EncodableMap>();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->size(), 3u);
    EXPECT_EQ(back->entries()[0].first, EncodableValue("z"));
    EXPECT_EQ(back->entries()[1].first, EncodableValue("a"));
    EXPECT_EQ(back->entries()[2].first, EncodableValue(true));
}

TEST(StandardMessageCodec, RejectsMalformedBytes)
{
    const QByteArray full = StandardMessageCodec::encode(nested());
    // Every proper prefix of a valid message is incomplete.
    for (qsizetype n = 1; n < full.size(); ++n)
        EXPECT_THROW(StandardMessageCodec::decode(full.left(n)), CodecError) << "prefix " << n;

    const std::vector<QByteArray> broken{
        QByteArray("\x09", 1),                                              // unknown type byte
        QByteArray("\x05\xff\xff\xff\xff\x0f", 6),                          // text longer than the data
        QByteArray("\x05\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 12), // size varint overflow
        QByteArray("\x07\xff\xff\xff\x7f", 5),                              // list count far beyond the data
        QByteArray("\x00\x00", 2),                                          // trailing bytes
        QByteArray(100000, '\x07') + QByteArray(1, '\x00'),                 // nesting deeper than allowed
    };
    for (const auto& bytes : broken)
        EXPECT_THROW(StandardMessageCodec::decode(bytes), CodecError);
}

TEST(StandardMethodCodec, RoundTripsCallsAndEnvelopes)
{
    const auto call = StandardMethodCodec::decodeMethodCall(
        StandardMethodCodec::encodeMethodCall({"start", EncodableMap{{"configPath", "/tmp/c.json"}}}));
    EXPECT_EQ(call.method, "start");
    EXPECT_EQ(*call.arguments.get<EncodableMap>()->find("configPath"), EncodableValue("/tmp/c.json"));

    const auto ok = StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope(nested()));
    EXPECT_TRUE(ok.success);
    EXPECT_EQ(ok.result, nested());

    const auto failed = StandardMethodCodec::decodeEnvelope(
        StandardMethodCodec::encodeErrorEnvelope("NEEDS_APPROVAL", "Разрешите расширение", 42));
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.errorCode, "NEEDS_APPROVAL");
    EXPECT_EQ(failed.errorMessage, "Разрешите расширение");
    EXPECT_EQ(failed.errorDetails, EncodableValue(42));
}

TEST(StandardMethodCodec, RejectsMalformedCallsAndEnvelopes)
{
    // A bare integer is not a method call, and empty bytes carry no method name, so both are
    // rejected.
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(StandardMessageCodec::encode(5)), CodecError);
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(QByteArray()), CodecError);
    // Envelopes that are cut short or malformed also throw CodecError rather than decoding partly.
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(QByteArray("\x02", 1)), CodecError);
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(QByteArray("\x01\x03", 2)), CodecError);
}
