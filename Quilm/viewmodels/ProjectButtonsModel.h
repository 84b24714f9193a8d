#pragma once

// The project buttons of the search header (the active projects matching the search text) and of
// the area header (the area's active projects). Rows: projectId, title (as stored).

#include "Store/QuilmStore.h"
#include "viewmodels/StoreWatch.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <utility>
#include <vector>

namespace quilm {

class ProjectButtonsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quilm::QuilmStore* store READ store WRITE setStore NOTIFY storeChanged)
    // With an area id: that area's projects. Without: the projects matching the query.
    Q_PROPERTY(QString areaId READ areaId WRITE setAreaId NOTIFY areaIdChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

public:
    enum Role { ProjectIDRole = Qt::UserRole + 1, TitleRole };

    using QAbstractListModel::QAbstractListModel;

    QuilmStore* store() const { return store_; }
    void setStore(QuilmStore* store);
    QString areaId() const { return areaId_; }
    void setAreaId(const QString& id);
    QString query() const { return query_; }
    void setQuery(const QString& query);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void storeChanged();
    void areaIdChanged();
    void queryChanged();

private:
    void update();

    QPointer<QuilmStore> store_;
    StoreWatch watch_;
    QString areaId_;
    QString query_;
    // Id and title.
    std::vector<std::pair<QString, QString>> rows_;
};

} // namespace quilm
