/*
 * Reads a share link's query into name/value views and answers lookups on them. addQuery splits
 * the pairs and keeps each percent-decoded part inside the object, so the views stay valid as long
 * as it lives.
 */
#include "link_query.h"

#include <algorithm>
#include <string_view>

#include "share_uri.h"

namespace norv {

void LinkQuery::addQuery(QStringView query)
{
    forEachQueryPair(
        query, [this](QStringView part) { return keep(percentDecode(part, true)); },
        [this](QStringView name, QStringView value) { add(name, value); });
}

std::optional<QStringView> LinkQuery::find(QStringView name) const
{
    // The search runs from the end, so a repeated name yields its last value.
    for (auto it = m_items.crbegin(); it != m_items.crend(); ++it) {
        if (it->name == name)
            return it->value;
    }
    return std::nullopt;
}

void LinkQuery::sortByName()
{
    // Ties keep their given order, without the buffer a stable sort takes.
    std::sort(m_items.begin(), m_items.end(), [](const Pair& a, const Pair& b) {
        const std::u16string_view first(a.name.utf16(), a.name.size());
        const std::u16string_view second(b.name.utf16(), b.name.size());
        const int order = first.compare(second);
        // Position breaks ties between equal names, which lets a plain std::sort keep the given
        // order among them.
        return order < 0 || (order == 0 && a.position < b.position);
    });
}

} // namespace norv
