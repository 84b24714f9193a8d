import QtQuick
import QtQuick.Controls
import Quilm

// The status button of a task row: an empty circle while open, a filled check or cross once
// finished. The symbol swaps with a short fade and scale, and bounces when the task turns
// completed or stops being completed.
AbstractButton {
    id: box
    property int status: TaskStatus.Open
    // {symbol, color, accessibleName} from the list model.
    property var look: ({ symbol: "circle", color: "muted", accessibleName: qsTr("Complete") })
    signal toggled()
    property int shownStatus: status
    // False while its row is being given to another task: the new status shows without motion.
    property bool animates: true
    // Ends the swap and the bounce where they would end.
    function settle() {
        swap.complete()
        bounceAnimation.complete()
    }

    implicitWidth: 20
    implicitHeight: 20
    Accessible.name: look ? look.accessibleName : ""
    Accessible.role: Accessible.Button
    onClicked: toggled()

    // No id inside: the control makes its content item late, which an id would prevent.
    contentItem: Symbol {
        name: box.look ? box.look.symbol : "circle"
        color: box.look ? Theme.color(box.look.color) : Theme.muted
        size: 20
        opacity: box.enabled ? 1 : 0.5
    }

    FocusRing {}

    onStatusChanged: {
        const bounce = (status === TaskStatus.Completed) !== (shownStatus === TaskStatus.Completed)
        shownStatus = status
        if (Theme.reduceMotion || !animates)
            return
        swap.restart()
        if (bounce)
            bounceAnimation.restart()
    }

    NumberAnimation {
        id: swap
        target: box.contentItem
        property: "opacity"
        from: 0.2
        to: box.enabled ? 1 : 0.5
        duration: 180
    }
    SequentialAnimation {
        id: bounceAnimation
        NumberAnimation { target: box.contentItem; property: "scale"; to: 1.25; duration: 110; easing.type: Easing.OutQuad }
        NumberAnimation { target: box.contentItem; property: "scale"; to: 1; duration: 220; easing.type: Easing.OutBack }
    }
}
