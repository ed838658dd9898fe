/*
 * Filters the candidates down to other servers with a non-negative measured delay. It then prefers
 * those on the current host, ordered by transportRank and then delay, and otherwise takes the
 * fastest of them all.
 */
#include "auto_fallback.h"

#include <algorithm>

#include "features/keys/share_uri.h"

using namespace Qt::StringLiterals;

namespace norv {

int transportRank(const Profile& profile)
{
    switch (profile.protocol) {
    case ProfileProtocol::vless: {
        const auto uri = ShareUri::parse(profile.rawKey);
        // A key that does not parse has no type and ranks as plain VLESS (0).
        const QString type = uri ? uri->queryValue(u"type").value_or(QString()).toLower() : QString();
        return type == u"xhttp"_s || type == u"splithttp"_s ? 1 : 0;
    }
    case ProfileProtocol::hysteria2: return 2;
    default: return 3;
    }
}

std::optional<Profile> pickFallback(const Profile& current, const QList<Profile>& candidates,
                                    const QHash<QString, int>& delays)
{
    struct Live {
        const Profile* profile;
        int delay;
        int rank;
    };
    std::vector<Live> live;
    for (const Profile& candidate : candidates) {
        const auto delay = delays.constFind(candidate.id);
        // The current server is skipped by id even when it has a delay.
        if (candidate.id != current.id && delay != delays.cend() && *delay >= 0)
            live.push_back({&candidate, *delay, 0});
    }
    if (live.empty())
        return std::nullopt;

    std::vector<Live> sameHost;
    for (const Live& entry : live) {
        // Only same-host entries get a real rank, and hosts are compared exactly.
        if (entry.profile->host == current.host)
            sameHost.push_back({entry.profile, entry.delay, transportRank(*entry.profile)});
    }
    // Stable sorts: ties keep the session order.
    if (!sameHost.empty()) {
        std::stable_sort(sameHost.begin(), sameHost.end(), [](const Live& a, const Live& b) {
            // Rank wins over delay: Hysteria2 at 40 ms (rank 2) loses to plain VLESS at 300 ms
            // (rank 0).
            return a.rank != b.rank ? a.rank < b.rank : a.delay < b.delay;
        });
        return *sameHost.front().profile;
    }
    std::stable_sort(live.begin(), live.end(), [](const Live& a, const Live& b) { return a.delay < b.delay; });
    return *live.front().profile;
}

} // namespace norv
