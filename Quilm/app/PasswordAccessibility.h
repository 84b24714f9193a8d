#pragma once

// Password fields as a screen reader sees them. Qt 6.4 reads a Qt Quick text field's text for
// accessibility clients from its `text` property, so any program on the accessibility bus
// could read a typed password. Installed once, this makes every text input that echoes as a
// password report its mask characters instead (one per character typed), in its text and in the
// text-change notices it sends as the user types.

class QAccessibleEvent;

namespace quilm {

void installPasswordAccessibility();

// Where accessibility notices go once masked: Qt's bridge to the desktop, or, in a test, a
// listener of its own (nullptr sets the bridge back).
using AccessibilityDelivery = void (*)(QAccessibleEvent*);
void setAccessibilityDelivery(AccessibilityDelivery delivery);

} // namespace quilm
