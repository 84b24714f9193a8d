import QtQuick
import Quilm

// What the list pane hands its rows: the models and the motion they read, and what they ask of
// the pane (keys, menus, drags). Rows take this, not the pane, whose type they cannot name: the
// pane is made of rows.
QtObject {
    required property TaskListModel listModel
    required property Scene scene
    // The list's spring: rows that appear, vanish or move, and a row opening; none with reduce
    // motion.
    property bool animates: true
    property real springStiffness
    property real springDamping
    // The row the keyboard is on, by its key, which outlives the row's index.
    property string keyboardKey: ""
    // The open row's editor registers itself, so that Tab from the rows reaches it. (An item:
    // naming its type would compile the editor with every list.)
    property Item openEditor: null

    // A key pressed on a row: the pane moves the keyboard or calls `activate` or `openMenu` (the
    // row's context menu; null for a row without one), and accepts it.
    signal rowKeyPressed(int row, var event, var activate, var openMenu)
    // Tab or Shift+Tab on a row: the keyboard leaves the rows as a whole.
    signal leaveRows(bool forward)
    signal taskMenuRequested(string taskID, Item item, real x, real y)
    // `item`: the heading's options button, which the menu opens under.
    signal headingMenuRequested(string headingId, Item item)
    // A row's grip: where the pointer is, in the window's coordinates.
    signal dragBegun(int row, string taskID, string title, real sceneX, real sceneY)
    signal dragMoved(real sceneX, real sceneY)
    signal dragEnded()
    signal dragCanceled()
}
