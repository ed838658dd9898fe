import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 420
    height: 760
    visible: true
    title: "Floor"

    Label {
        objectName: "floorText"
        anchors.centerIn: parent
        text: "Norv VPN"
    }
}
