/*
 * Encodes EncodableValue trees into the binary format, reads them back, and frames method calls
 * and answers with it. Writer appends type bytes and payloads to a buffer. Reader walks a byte
 * array by position and throws CodecError when a field runs past the end, nesting is too deep, or
 * bytes are left over. A call is two values, the name then the arguments. An answer is a kind byte
 * followed by a result (0) or by code, message and details (1).
 */
#include "standard_codec.h"

#include <cstring>

namespace toolkit {
namespace {

enum Type : std::uint8_t {
    Null = 0,
    True = 1,
    False = 2,
    Int64 = 3,
    Float64 = 4,
    String = 5,
    Bytes = 6,
    List = 7,
    Map = 8,
};

// Bounds the recursion so that hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 128;

class Writer {
public:
    void byte(std::uint8_t b) { m_out.append(static_cast<char>(b)); }
    void size(std::uint64_t n)
    {
        // LEB128: seven bits per byte, low bits first, with the high bit set while more bytes
        // follow. 300 becomes 0xAC 0x02, and 0 becomes a single 0x00.
        do {
            std::uint8_t b = n & 0x7f;
            n >>= 7;
            byte(n ? (b | 0x80) : b);
        } while (n);
    }
    void fixed(std::uint64_t bits)
    {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    void raw(const void* data, std::size_t n) { m_out.append(static_cast<const char*>(data), qsizetype(n)); }

    void value(const EncodableValue& v)
    {
        if (v.isNull()) {
            byte(Null);
        } else if (const auto* b = v.get<bool>()) {
            byte(*b ? True : False);
        } else if (const auto* i = v.get<std::int64_t>()) {
            byte(Int64);
            // A negative integer is written as its two's-complement bits, and the cast in Reader
            // restores it unchanged.
            fixed(static_cast<std::uint64_t>(*i));
        } else if (const auto* d = v.get<double>()) {
            byte(Float64);
            std::uint64_t bits;
            // Copies the bit pattern as is, so negative zero and NaN payloads survive the round
            // trip.
            std::memcpy(&bits, d, 8);
            fixed(bits);
        } else if (const auto* s = v.get<std::string>()) {
            byte(String);
            size(s->size());
            raw(s->data(), s->size());
        } else if (const auto* bytes = v.get<EncodableBytes>()) {
            byte(Bytes);
            size(bytes->size());
            raw(bytes->data(), bytes->size());
        } else if (const auto* list = v.get<EncodableList>()) {
            byte(List);
            size(list->size());
            for (const auto& item : *list)
                value(item);
        } else if (const auto* map = v.get<EncodableMap>()) {
            byte(Map);
            size(map->size());
            // Entries are written in insertion order, which is the order Reader re-adds them.
            for (const auto& [key, item] : *map) {
                value(key);
                value(item);
            }
        }
    }

    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

class Reader {
public:
    explicit Reader(const QByteArray& in) : m_in(in) {}

    std::uint8_t byte()
    {
        need(1);
        return static_cast<std::uint8_t>(m_in[m_pos++]);
    }
    std::uint64_t size()
    {
        std::uint64_t n = 0;
        // Up to ten bytes (shifts 0 to 63) are accepted, and a longer run of continuation bytes
        // throws. Tracing 0xAC 0x02: 0x2C, plus 2 << 7 = 256, gives 300.
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = byte();
            n |= std::uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                // A size larger than the bytes left is rejected before anything is allocated,
                // which also bounds list and map counts.
                if (n > std::uint64_t(remaining()) && n > 0)
                    throw CodecError("message size exceeds the data");
                return n;
            }
        }
        throw CodecError("malformed size");
    }
    std::uint64_t fixed()
    {
        need(8);
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= std::uint64_t(static_cast<std::uint8_t>(m_in[m_pos + i])) << (8 * i);
        m_pos += 8;
        return bits;
    }
    std::string text()
    {
        auto n = size();
        need(n);
        // need has already checked that n bytes remain, so the copy stays inside the buffer.
        std::string s(m_in.constData() + m_pos, n);
        m_pos += qsizetype(n);
        return s;
    }

    EncodableValue value(int depth = 0)
    {
        // Values may sit at depths 0 to 128; one level deeper throws.
        if (depth > kMaxDepth)
            throw CodecError("message nested too deeply");
        switch (byte()) {
        case Null: return {};
        case True: return true;
        case False: return false;
        case Int64: return static_cast<std::int64_t>(fixed());
        case Float64: {
            std::uint64_t bits = fixed();
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        case String: return text();
        case Bytes: {
            // Read like a text, then copied byte for byte into the vector.
            std::string s = text();
            return EncodableBytes(s.begin(), s.end());
        }
        case List: {
            // Every element takes at least one byte, so size() already
            // bounded the count by the remaining data.
            auto n = size();
            EncodableList list;
            list.reserve(n);
            for (std::uint64_t i = 0; i < n; ++i)
                list.push_back(value(depth + 1));
            return list;
        }
        case Map: {
            auto n = size();
            EncodableMap map;
            for (std::uint64_t i = 0; i < n; ++i) {
                // The key is decoded on its own line so that it comes before its value; as two
                // arguments of one call, their order would be unspecified.
                auto key = value(depth + 1);
                // A duplicate key replaces the earlier value and keeps its position, so the map
                // can end up smaller than n.
                map.set(std::move(key), value(depth + 1));
            }
            return map;
        }
        default: throw CodecError("unknown type byte");
        }
    }

    bool atEnd() const { return m_pos == m_in.size(); }
    void expectEnd() const
    {
        if (!atEnd())
            throw CodecError("trailing bytes after message");
    }

private:
    qsizetype remaining() const { return m_in.size() - m_pos; }
    void need(std::uint64_t n) const
    {
        if (n > std::uint64_t(remaining()))
            throw CodecError("message ends early");
    }

    // A reference, so the array passed to the constructor must outlive the Reader.
    const QByteArray& m_in;
    qsizetype m_pos = 0;
};

// Used for the error code and message: a text is returned, null becomes an empty string, and
// anything else is rejected.
std::string textOf(const EncodableValue& v)
{
    if (const auto* s = v.get<std::string>())
        return *s;
    if (v.isNull())
        return {};
    throw CodecError("expected a text");
}

} // namespace

QByteArray StandardMessageCodec::encode(const EncodableValue& value)
{
    Writer w;
    w.value(value);
    return w.take();
}

EncodableValue StandardMessageCodec::decode(const QByteArray& bytes)
{
    // No bytes decode to the null value rather than throwing.
    if (bytes.isEmpty())
        return {};
    Reader r(bytes);
    auto v = r.value();
    // One buffer must hold exactly one value.
    r.expectEnd();
    return v;
}

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call)
{
    Writer w;
    w.value(call.method);
    w.value(call.arguments);
    return w.take();
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray& bytes)
{
    // Unlike decode, an empty array throws here, because the type byte of the name cannot be read.
    Reader r(bytes);
    auto name = r.value();
    const auto* method = name.get<std::string>();
    if (!method)
        throw CodecError("method name is not a text");
    MethodCall call{*method, r.value()};
    r.expectEnd();
    return call;
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& result)
{
    Writer w;
    w.byte(0);
    w.value(result);
    return w.take();
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const std::string& code, const std::string& message,
                                                    const EncodableValue& details)
{
    Writer w;
    w.byte(1);
    w.value(code);
    w.value(message);
    w.value(details);
    return w.take();
}

MethodEnvelope StandardMethodCodec::decodeEnvelope(const QByteArray& bytes)
{
    Reader r(bytes);
    MethodEnvelope envelope;
    // The kind byte is a raw byte, not an encoded value.
    switch (r.byte()) {
    case 0: envelope.result = r.value(); break;
    case 1:
        envelope.success = false;
        envelope.errorCode = textOf(r.value());
        envelope.errorMessage = textOf(r.value());
        envelope.errorDetails = r.value();
        break;
    default: throw CodecError("unknown envelope kind");
    }
    r.expectEnd();
    return envelope;
}

} // namespace toolkit
