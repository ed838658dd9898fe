#pragma once

#include <stdexcept>
#include <string>

#include <QByteArray>

#include "encodable_value.h"

namespace toolkit {

// Raised when bytes do not form a valid message.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Binary encoding of EncodableValue: one type byte, then the payload.
// Integers and doubles are 8 bytes little-endian; sizes are LEB128 varints.
class StandardMessageCodec {
public:
    static QByteArray encode(const EncodableValue& value);
    static EncodableValue decode(const QByteArray& bytes);
};

struct MethodCall {
    std::string method;
    EncodableValue arguments;
};

// An answer to a method call: either a success value or an error.
struct MethodEnvelope {
    bool success = true;
    EncodableValue result;
    std::string errorCode;
    std::string errorMessage;
    EncodableValue errorDetails;
};

class StandardMethodCodec {
public:
    static QByteArray encodeMethodCall(const MethodCall& call);
    static MethodCall decodeMethodCall(const QByteArray& bytes);
    static QByteArray encodeSuccessEnvelope(const EncodableValue& result);
    static QByteArray encodeErrorEnvelope(const std::string& code, const std::string& message,
                                          const EncodableValue& details = {});
    static MethodEnvelope decodeEnvelope(const QByteArray& bytes);
};

} // namespace toolkit
