#pragma once

// Return and Enter press a focused push or tool button as Space does, as desktop users expect:
// Qt Quick's buttons take Space alone. Only a key the button itself left alone is taken, on
// its way up to the views around it, so a button's or a view's own handling of Return (rows,
// fields, default actions, menus) still comes first and nothing fires twice. Installed once
// for the whole application.

namespace quilm {

void installButtonKeys();

} // namespace quilm
