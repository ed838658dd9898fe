pragma ComponentBehavior: Bound
import QtQuick
import Norv

// Scrolls `flickable` so that what the keyboard moves focus to inside it
// shows whole, clear of `topClear` pixels at the top and `bottomClear` at
// the bottom (where the mobile tab bar floats over the view). Focus taken
// by a click moves nothing: what was clicked is already in view.
QtObject {
    id: root

    required property Flickable flickable
    property real topClear: 0
    property real bottomClear: 0
    // Room left between the item and the edge it is brought to.
    property real margin: 12

    function reveal(item: Item) {
        const view = root.flickable;
        if (!item || !view.visible || !FocusHighlight.keyboard || !holds(item))
            return;
        const box = item.mapToItem(view.contentItem, 0, 0, item.width, item.height);
        let y = view.contentY;
        const bottom = y + view.height - root.bottomClear;
        if (box.y + box.height + root.margin > bottom)
            y += box.y + box.height + root.margin - bottom;
        if (box.y - root.margin < y + root.topClear)
            y = box.y - root.margin - root.topClear;
        const lowest = view.originY - view.topMargin;
        const highest = Math.max(lowest, view.originY + view.contentHeight + view.bottomMargin - view.height);
        view.contentY = Math.max(lowest, Math.min(highest, y));
    }

    function holds(item: Item): bool {
        for (let it = item.parent; it; it = it.parent) {
            if (it === root.flickable.contentItem)
                return true;
        }
        return false;
    }

    readonly property Connections watcher: Connections {
        target: root.flickable.Window.window
        function onActiveFocusItemChanged() {
            root.reveal(root.flickable.Window.activeFocusItem);
        }
    }
}
