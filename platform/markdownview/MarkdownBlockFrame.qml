pragma ComponentBehavior: Bound
import QtQuick
import Penmoria.Markdown

// What every block row shares: list and quote indentation, quote bars, the list marker, and the
// space below the row. Block delegates put their content inside.
Item {
    id: frame

    required property MarkdownItem view
    required property int index
    required property int listDepth
    required property int quoteDepth
    required property string listMarker
    required property int taskState
    required property bool tight

    default property alias content: holder.data
    property real contentHeight: 0
    property real spaceBelow: frame.tight ? 4 : 12
    // The view drops this much of the last row's space; it does not follow the row count, so a
    // new row does not re-evaluate every row of a long answer.
    property real spaceDroppedWhenLast: spaceBelow
    // The baseline of the first line, for the marker.
    property real firstBaseline: 0
    readonly property real quoteIndent: 14
    readonly property real listIndent: 26

    width: view.width
    height: contentHeight + spaceBelow

    Repeater {
        model: frame.quoteDepth
        Rectangle {
            required property int index
            x: index * frame.quoteIndent
            width: 3
            radius: 1.5
            height: frame.contentHeight
            color: frame.view.secondaryColor
            opacity: 0.5
        }
    }

    Text {
        objectName: "listMarker"
        visible: frame.listMarker !== ""
        x: holder.x - frame.listIndent
        width: frame.listIndent - 6
        horizontalAlignment: Text.AlignRight
        y: frame.firstBaseline - baselineOffset
        text: frame.taskState === MarkdownBlockTypes.TaskState.open ? "\u2610"
              : frame.taskState === MarkdownBlockTypes.TaskState.done ? "\u2611" : frame.listMarker
        font: frame.view.font
        color: frame.view.textColor
    }

    Item {
        id: holder
        x: frame.quoteDepth * frame.quoteIndent + frame.listDepth * frame.listIndent
        width: Math.max(0, frame.width - x)
        height: frame.contentHeight
    }
}
