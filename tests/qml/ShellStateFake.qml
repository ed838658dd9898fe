import QtQuick

// Stands in for the application state's QML surface in the shell tests.
QtObject {
    id: fake

    signal changed()

    // id -> {id, name, protocol, host, subscriptionId, latency, probing}
    property var profiles: ({})
    // id -> {title, ids, expiresAt}
    property var subscriptions: ({})
    property var subscriptionIds: []
    property var standaloneProfileIds: []
    property string selectedId: ""
    property bool autoSelect: false
    property bool probing: false

    property int probeCalls: 0
    property var switched: []
    property var autoSelected: []

    readonly property int profileCount: Object.keys(profiles).length
    readonly property var selectedProfile: profiles[selectedId] ?? ({})
    readonly property string activeSubscriptionId: selectedProfile.subscriptionId ?? ""

    function profileInfo(id) { return profiles[id] ?? {}; }
    function subscriptionInfo(id) {
        const s = subscriptions[id];
        return s ? {id: id, title: s.title, expiresAt: s.expiresAt} : {};
    }
    function profileIdsOf(id) { return subscriptions[id] ? subscriptions[id].ids : []; }
    function probeLatenciesAsync(ids) { probeCalls++; }
    function switchToProfileAsync(id) { switched = switched.concat([id]); }
    function selectAutoAsync(id) { autoSelected = autoSelected.concat([id]); }

    // A library of `counts[i]` servers per subscription plus `standalone` keys.
    function fill(counts, standalone) {
        const ps = {};
        const ss = {};
        const subIds = [];
        counts.forEach((n, i) => {
            const sid = "s" + i;
            subIds.push(sid);
            ss[sid] = {title: "Sub " + i, ids: []};
            for (let k = 0; k < n; ++k) {
                const pid = sid + "p" + k;
                ps[pid] = {id: pid, name: "🇩🇪 Server " + i + "." + k, protocol: "vless", host: "h" + k,
                           subscriptionId: sid};
                ss[sid].ids.push(pid);
            }
        });
        const own = [];
        for (let k = 0; k < standalone; ++k) {
            const pid = "own" + k;
            ps[pid] = {id: pid, name: "Own " + k, protocol: "vless", host: "o" + k, subscriptionId: ""};
            own.push(pid);
        }
        profiles = ps;
        subscriptions = ss;
        subscriptionIds = subIds;
        standaloneProfileIds = own;
        changed();
    }
}
