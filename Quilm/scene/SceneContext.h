#pragma once

// The pair the menu commands act on: the front window's state and the store it shows.

#include <QPointer>

namespace quilm {

class QuilmStore;
class SceneState;

struct SceneContext {
    QPointer<SceneState> state;
    QPointer<QuilmStore> store;

    bool isValid() const { return state && store; }
};

} // namespace quilm
