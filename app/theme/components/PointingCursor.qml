import QtQuick

// The pointing hand over whatever acts on a click; put inside the control,
// enabled while it takes clicks.
HoverHandler {
    cursorShape: Qt.PointingHandCursor
}
