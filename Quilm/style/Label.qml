import QtQuick
import QtQuick.Templates as T
import Quilm

// Text in the text colour; links in violet.
T.Label {
    color: Theme.text
    linkColor: Theme.violet
}
