#pragma once

// Buttons as assistive tools use them. Qt 6.4 lists "Press" among a Qt Quick Controls button's
// actions but carries it out only when the QML handles `Accessible.pressAction`, so a screen
// reader's "activate" or a voice command did nothing on any button of the app. Installed once,
// this makes Press on every button (the style's, the app's own AbstractButtons, any control the
// style takes from Basic) do what a click does.

class QObject;

namespace quilm {

void installButtonAccessibility();

// What a click does, without the pointer: a checkable button changes its check, then its action
// is triggered or `clicked` is sent. Nothing for a disabled button.
void pressButton(QObject* button);

} // namespace quilm
