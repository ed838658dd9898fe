import QtQuick
import QtQuick.Window
import Norv

// The main window. The start-up sequence sets `root` once the application
// root is mounted; the frame with the screens follows it.
Window {
    id: window
    objectName: "mainWindow"
    width: 420
    height: 760
    minimumWidth: 360
    minimumHeight: 600
    title: "Norv VPN"
    color: AppTheme.colors.background

    property App root: null

    // Sized from the window, not its content item: that one stays 0 × 0 until
    // the window shows, and the screens would be laid out twice.
    Loader {
        width: window.width
        height: window.height
        active: window.root !== null
        sourceComponent: AppFrame {
            root: window.root
        }
    }
}
