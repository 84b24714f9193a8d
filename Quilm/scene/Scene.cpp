#include "scene/Scene.h"

namespace quilm {

Scene::Scene(QObject* parent)
    : QObject(parent), state_(new SceneState(SidebarItem::forList(ListKind::today), this)) {}

void Scene::setStore(QuilmStore* store) {
    if (store == store_)
        return;
    disconnect(storeGone_);
    store_ = store;
    if (store)
        // The pointer is already clear when this arrives.
        storeGone_ = connect(store, &QObject::destroyed, this, &Scene::storeChanged);
    emit storeChanged();
}

} // namespace quilm
