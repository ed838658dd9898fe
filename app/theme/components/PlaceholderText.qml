pragma ComponentBehavior: Bound
import QtQuick
import Norv

// The hint shown in an empty text field.
Text {
    textFormat: Text.PlainText
    Accessible.ignored: true
}
