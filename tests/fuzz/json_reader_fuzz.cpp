// The JSON reader of the stored lists and of VMess links, checked against
// nlohmann::json: the same texts are accepted and read to the same values.
#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "utils/json/json_reader.h"

using namespace fuzzsupport;
using Json = nlohmann::json;
using norv::JsonReader;

namespace {

// A number beyond the doubles: valid JSON that nlohmann::json refuses to read.
struct BeyondDoubles {};

// The reader refuses deeper documents on purpose.
constexpr int kReaderDepth = 512;

Json read(JsonReader& reader)
{
    switch (reader.peek()) {
    case JsonReader::Kind::null: reader.readNull(); return nullptr;
    case JsonReader::Kind::boolean: return reader.readBool();
    case JsonReader::Kind::number: {
        Json number = Json::parse(reader.readRaw().toString().toStdString(), nullptr, false);
        if (number.is_discarded())
            throw BeyondDoubles{};
        return number;
    }
    case JsonReader::Kind::string: return reader.readString().toStdString();
    case JsonReader::Kind::array: {
        Json array = Json::array();
        reader.beginArray();
        while (reader.nextElement())
            array.push_back(read(reader));
        return array;
    }
    case JsonReader::Kind::object: {
        Json object = Json::object();
        reader.beginObject();
        QStringView key;
        while (reader.nextMember(key)) {
            const std::string name = key.toString().toStdString();
            object[name] = read(reader);
        }
        return object;
    }
    }
    return nullptr;
}

// Counts nesting outside strings; enough to tell a document the reader
// refuses for its depth.
int depth(const std::string& text)
{
    int level = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++level);
        } else if (c == ']' || c == '}') {
            --level;
        }
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = text(data, size);
    const std::string utf8 = input.toStdString();

    std::optional<Json> ours;
    try {
        JsonReader reader(input);
        Json value = read(reader);
        reader.expectEnd();
        ours = std::move(value);
    } catch (const norv::JsonReadError&) {
    } catch (const BeyondDoubles&) {
        return 0; // no oracle for this text
    }
    // nlohmann::json takes a NUL character for the end of the text.
    if (utf8.find('\0') != std::string::npos)
        return 0;
    const Json theirs = Json::parse(utf8, nullptr, false);
    if (theirs.is_discarded()) {
        check(!ours, "the reader accepts only JSON");
        return 0;
    }
    if (!ours) {
        check(depth(utf8) > kReaderDepth, "the reader accepts all JSON within its depth");
        return 0;
    }
    check(*ours == theirs, "the reader reads the values JSON holds");
    return 0;
}
