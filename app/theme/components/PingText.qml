pragma ComponentBehavior: Bound
import QtQuick
import Norv

// A server's latency: a spinner while probing, nothing without a value,
// otherwise the value coloured by how good it is.
Item {
    id: root

    // Milliseconds; null or undefined when there is none.
    property var latency: null
    property bool probing: false

    readonly property bool hasValue: latency !== null && latency !== undefined
    readonly property string label: hasValue ? PingStyle.labelFor(latency, L10n.s) : ""
    readonly property color toneColor: {
        if (!hasValue)
            return AppTheme.colors.textFaint;
        switch (PingStyle.toneFor(latency)) {
        case PingStyle.Good: return AppTheme.colors.positiveText;
        case PingStyle.Fair: return AppTheme.colors.warningText;
        default: return AppTheme.colors.negativeText;
        }
    }

    implicitWidth: probing ? spinner.implicitWidth : (hasValue ? text.implicitWidth : 0)
    implicitHeight: probing ? spinner.implicitHeight : (hasValue ? text.implicitHeight : 0)

    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.ignored: !hasValue && !probing

    AppSpinner {
        id: spinner
        objectName: "pingSpinner"
        anchors.centerIn: parent
        visible: root.probing
        size: 14
        color: AppTheme.colors.textFaint
    }

    NumText {
        id: text
        objectName: "pingLabel"
        anchors.fill: parent
        horizontalAlignment: Qt.AlignRight
        visible: !root.probing && root.hasValue
        text: root.label
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: root.toneColor
    }
}
