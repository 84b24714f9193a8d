import QtQuick
import QtQuick.Controls
import Quilm

// A button of the task editor's bottom row that opens a menu: a small symbol and its label.
ToolButton {
    icon.width: 13
    icon.height: 13
    Accessible.name: text
}
