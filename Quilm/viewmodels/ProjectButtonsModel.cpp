/*
 * Lists project ids and titles for QML buttons, rebuilt from the store whenever the store, the
 * area id, the query or the store's projects change. Every trigger funnels into update, which
 * recomputes the whole row list and resets the model only when the result differs.
 */
#include "viewmodels/ProjectButtonsModel.h"

#include "viewmodels/TextConversion.h"

namespace quilm {

void ProjectButtonsModel::setStore(QuilmStore* store) {
    if (store == store_)
        return;
    store_ = store;
    // Re-subscribes to project changes of the new store; with a null store, update produces no
    // rows.
    watch_.watch(store, StoreWatch::Projects, this, [this] { update(); });
    emit storeChanged();
    update();
}

void ProjectButtonsModel::setAreaId(const QString& id) {
    if (id == areaId_)
        return;
    areaId_ = id;
    emit areaIdChanged();
    update();
}

void ProjectButtonsModel::setQuery(const QString& query) {
    if (query == query_)
        return;
    query_ = query;
    emit queryChanged();
    update();
}

int ProjectButtonsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ProjectButtonsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const auto& [id, title] = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ProjectIDRole:
        return id;
    case Qt::DisplayRole:
    case TitleRole:
        return title;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProjectButtonsModel::roleNames() const {
    return {{ProjectIDRole, "projectId"}, {TitleRole, "title"}};
}

// An empty area id means search mode, where the query goes to searchProjects; otherwise the area's
// active projects are listed and the query is ignored. When the new rows equal the old ones, the
// reset is skipped, so views are not rebuilt.
void ProjectButtonsModel::update() {
    std::vector<std::pair<QString, QString>> rows;
    if (store_) {
        const std::vector<Project> projects = areaId_.isEmpty()
                                                  ? store_->searchProjects(query_.toStdString())
                                                  : store_->activeProjects(areaId_.toStdString());
        rows.reserve(projects.size());
        for (const Project& project : projects)
            rows.emplace_back(toQString(project.id), toQString(project.title));
    }
    if (rows == rows_)
        return;
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

} // namespace quilm
