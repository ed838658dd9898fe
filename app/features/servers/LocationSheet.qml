pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Norv

// The countries an account key can move to, with their latency from here,
// the fastest pointed out; a tap moves the key.
AppSheet {
    id: root

    property Item context: null
    property LocationSheetModel model: null

    title: L10n.s.countryLabel
    subtitle: L10n.s.locationSubtitle

    // Fetch once the sheet has been drawn.
    Component.onCompleted: Qt.callLater(() => { if (root.model) root.model.start(); })

    Connections {
        target: root.model
        function onCloseRequested() { root.close(); }
    }
    Connections {
        target: root.popup
        function onAboutToHide() { if (root.model) root.model.release(); }
    }

    readonly property bool loading: model ? model.loading : true
    readonly property string error: model ? model.error : ""
    readonly property var rows: model ? model.rows : []
    readonly property var fastest: model ? model.fastestRow : ({})

    AppSpinner {
        objectName: "locationsLoading"
        visible: root.loading
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 24
        Layout.bottomMargin: 24
        size: 28
    }

    AppText {
        objectName: "locationsError"
        visible: !root.loading && root.error.length > 0
        Layout.fillWidth: true
        text: root.error
        color: AppTheme.colors.negativeText
        font.pixelSize: 15
        wrapMode: Text.Wrap
        maximumLineCount: 4
    }

    AppText {
        objectName: "noOtherCountries"
        visible: !root.loading && root.error.length === 0 && root.rows.length < 2
        Layout.fillWidth: true
        Layout.topMargin: 16
        Layout.bottomMargin: 16
        text: L10n.s.noOtherCountries
        color: AppTheme.colors.textMuted
        font.pixelSize: 15
        horizontalAlignment: Text.AlignHCenter
    }

    AppList {
        objectName: "locationList"
        visible: !root.loading && root.error.length === 0 && root.rows.length >= 2
        Layout.fillWidth: true
        inset: 70

        AppRow {
            objectName: "fastestRow"
            title: L10n.s.fastestLocation
            subtitle: root.fastest.name ? root.fastest.name + " · " + L10n.s.fastestSubtitle : L10n.s.fastestSubtitle
            chevron: false
            handler: root.fastest.tappable ? () => root.model.chooseFastest() : null
            leading: IconCircle {
                iconData: AppIcons.bolt
                diameter: 40
            }
            trailing: Item {
                implicitWidth: 22
                implicitHeight: 22
                visible: !!(root.fastest.choosing || root.fastest.probing)

                AppSpinner {
                    anchors.centerIn: parent
                    size: root.fastest.choosing ? 16 : 14
                    color: AppTheme.colors.textFaint
                }
            }
        }

        Repeater {
            model: root.rows

            AppRow {
                id: row
                required property var modelData
                required property int index

                objectName: "location_" + modelData.key
                title: modelData.name
                titleColor: modelData.current ? AppTheme.colors.accentText : AppTheme.colors.textPrimary
                chevron: false
                handler: root.model && root.model.choosing.length === 0 ? () => root.model.chooseAt(row.index) : null
                leading: CountryChip {
                    code: row.modelData.code
                    diameter: 40
                }
                trailing: RowLayout {
                    spacing: 8

                    AppSpinner {
                        visible: row.modelData.choosing
                        size: 16
                        color: AppTheme.colors.textFaint
                    }
                    PingText {
                        visible: !row.modelData.choosing
                        latency: row.modelData.latency === undefined ? null : row.modelData.latency
                        probing: row.modelData.probing
                    }
                    CheckMark {
                        visible: row.modelData.current
                    }
                }
            }
        }
    }

    SectionFooter {
        visible: !root.loading && root.error.length === 0 && root.rows.length >= 2
        Layout.fillWidth: true
        Layout.leftMargin: 4
        text: L10n.s.locationFooter
    }
}
