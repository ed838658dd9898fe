import QtQuick
import Norv
import NorvTest

// The subscription sheet side by side: full details with the traffic bar and
// the website, one about to expire whose refresh failed (refresh running),
// and one the provider tells nothing about.
Row {
    id: root

    width: 3 * 430
    height: 720

    property var ids: []

    Component.onCompleted: {
        NorvTest.reset();
        const day = 24 * 3600 * 1000;
        const now = Date.now();
        const links = count => {
            const list = [];
            for (let i = 0; i < count; ++i)
                list.push("vless://11111111-2222-3333-4444-555555555555@s" + i + ".example:443?security=tls#S" + i);
            return list;
        };
        const full = NorvTest.addSubscription("Norv Cloud", links(12), {
            expiresAt: new Date(now + 120 * day), downloadBytes: 12.4 * 1024 * 1024 * 1024,
            uploadBytes: 1.1 * 1024 * 1024 * 1024, totalBytes: 100 * 1024 * 1024 * 1024,
            lastUpdatedAt: new Date(now - 2 * 3600 * 1000), webPageUrl: "https://norv.example"
        });
        const expiring = NorvTest.addSubscription("Family plan", links(3), {
            expiresAt: new Date(now + 2 * day), downloadBytes: 48 * 1024 * 1024 * 1024,
            totalBytes: 50 * 1024 * 1024 * 1024, lastUpdatedAt: new Date(now - 26 * 3600 * 1000),
            lastError: "HTTP 503", supportUrl: "https://help.example"
        });
        const bare = NorvTest.addSubscription("My server", links(1), { lastUpdatedAt: null });
        root.ids = [full, expiring, bare];
    }

    Repeater {
        model: root.ids

        Rectangle {
            id: pane
            required property string modelData
            required property int index

            width: 430
            height: root.height
            color: AppTheme.colors.background
            border.color: AppTheme.colors.border

            Rectangle {
                anchors.fill: parent
                color: AppTheme.colors.scrim
                Loader {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: Math.min(item ? item.implicitHeight : 0, parent.height - 24)
                    // The middle one shows its refresh under way.
                    sourceComponent: pane.index === 1 ? refreshing : live

                    Component {
                        id: live
                        SubscriptionSheet {
                            subscriptionId: pane.modelData
                            appState: NorvTest.appState
                        }
                    }
                    Component {
                        id: refreshing
                        SubscriptionSheet {
                            model: ScriptedSubscription {
                                Component.onCompleted: {
                                    const view = ServerSheets.describeSubscription(NorvTest.appState,
                                                                                   pane.modelData);
                                    if (view)
                                        view.refreshing = true;
                                    shown = view;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
