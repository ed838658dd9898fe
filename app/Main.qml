import QtQuick
import QtQuick.Window

Window {
    id: window
    objectName: "mainWindow"
    width: 420
    height: 760
    minimumWidth: 360
    minimumHeight: 600
    title: "Norv VPN"
    color: "#0B0D12"

    Text {
        objectName: "productName"
        anchors.centerIn: parent
        text: "Norv VPN"
        color: "#F2F4F8"
        font.pixelSize: 28
        font.weight: Font.DemiBold
    }
}
