#pragma once

// What the views of one window act on: the account's store, which every window shares, and the
// window's own SceneState, which starts at Today. The main window's model makes one for each
// showing of an account, so a view that gave way never follows the next sign-in; QML only reads
// it and passes it down.

#include "Store/QuilmStore.h"
#include "scene/SceneState.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace quilm {

// Not final: Qt's type registration derives from every default-constructible type.
class Scene : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A window's scene comes from its main window")
    // Null once the store is gone.
    Q_PROPERTY(quilm::QuilmStore* store READ store NOTIFY storeChanged)
    Q_PROPERTY(quilm::SceneState* state READ state CONSTANT)

public:
    explicit Scene(QObject* parent = nullptr);

    QuilmStore* store() const { return store_; }
    void setStore(QuilmStore* store);
    SceneState* state() const { return state_; }

signals:
    void storeChanged();

private:
    QPointer<QuilmStore> store_;
    SceneState* state_;
    QMetaObject::Connection storeGone_;
};

} // namespace quilm
