// Pasted key text: classification and profile building.
#include "features/keys/key_parser.h"
#include "features/profiles/profile_factory.h"
#include "fuzz_support.h"

using namespace fuzzsupport;

namespace {

// Accepts only ASCII letters, digits, underscore and hyphen, so any other code unit in an id,
// non-ASCII letters included, breaks the property below.
bool isIdCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = text(data, size);

    const norv::ParsedKey key = norv::KeyParser::parse(input);
    // An unknown type may come with empty text; every other type must carry some.
    check(key.type == norv::KeyType::unknown || !key.text.isEmpty(), "a classified key has text");

    // Each profile built from the input must hold a host, a real port, a share-link raw key and a
    // plain id, and must survive its JSON round trip.
    for (const norv::Profile& profile : norv::ProfileFactory::fromAllKeys(input)) {
        check(!profile.host.isEmpty(), "a profile has a host");
        check(profile.port > 0 && profile.port <= 65535, "a profile's port is a port");
        check(norv::matchLinkPrefix(profile.rawKey) != nullptr, "a profile's raw key is a share link");
        check(std::all_of(profile.id.cbegin(), profile.id.cend(), isIdCharacter), "a profile id is plain");
        check(norv::Profile::fromJson(profile.toJson()) == profile, "a profile reads back as written");
    }
    return 0;
}
