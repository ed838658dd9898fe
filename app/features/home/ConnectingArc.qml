import QtQuick
import QtQuick.Shapes
import Norv

// Half a circle that turns around the power button while it connects. A file
// of its own, loaded only then, so that the shapes module is not loaded at start.
Shape {
    id: arc

    property bool spinning: false

    objectName: "arc"
    enabled: false

    ShapePath {
        strokeColor: AppTheme.colors.accentBright
        strokeWidth: 3
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        PathAngleArc {
            centerX: arc.width / 2
            centerY: arc.height / 2
            radiusX: arc.width / 2 - 1.5
            radiusY: radiusX
            startAngle: -135
            sweepAngle: 180
        }
    }

    NumberAnimation on rotation {
        objectName: "spin"
        from: 0
        to: 360
        duration: 1100
        loops: Animation.Infinite
        running: arc.spinning
        onRunningChanged: if (!running) arc.rotation = 0
    }
}
