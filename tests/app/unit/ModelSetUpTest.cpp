// A list model made in QML builds its rows once, when all its properties are set, not once per
// property: at 10,000 tasks each build is a walk over every task.

#include "AppHarness.h"
#include "ScriptedTransport.h"

#include "scene/SceneState.h"
#include "viewmodels/TaskListModel.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

TEST(ModelSetUp, ATaskListMadeInQmlBuildsItsRowsOnce) {
    AppHarness app(AppHarness::memoryEnvironment(
        std::make_shared<ScriptedTransport>(),
        Credentials{QUrl("http://quilm.test"), "tok", std::string("acct")}));
    QuilmStore* store = app.session().store();
    store->addTask(TaskDraft("Call the plumber"));
    store->addTask(TaskDraft("Buy tiles"));
    SceneState state(SidebarItem::forList(ListKind::inbox));

    QQmlComponent component(app.app().engine());
    // The inline QML only names the type, so all three properties come from setInitialProperties
    // below and none from the QML text.
    component.setData("import Quilm\nTaskListModel {}", QUrl());
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // beginCreate builds the object but holds back QML's completion step, so the properties set
    // next reach a model that is not yet complete.
    std::unique_ptr<QObject> object(component.beginCreate(app.app().engine()->rootContext()));
    auto* model = qobject_cast<TaskListModel*>(object.get());
    ASSERT_NE(model, nullptr);
    // Each contentChanged counts as one build of the rows, and the spy watches from before any
    // property is set.
    QSignalSpy builds(model, &TaskListModel::contentChanged);
    component.setInitialProperties(
        model, {{"store", QVariant::fromValue<QObject*>(store)},
                {"state", QVariant::fromValue(&state)},
                {"item", QVariant::fromValue(SidebarItem::forList(ListKind::inbox))}});
    EXPECT_EQ(builds.count(), 0) << "nothing is built while the properties arrive";
    // Completion is where the single build happens, and that build must already see both tasks
    // added above.
    component.completeCreate();
    EXPECT_EQ(builds.count(), 1);
    EXPECT_EQ(model->count(), 2);

    // The model still follows the store after completion, so a third task added here raises the
    // count to 3.
    store->addTask(TaskDraft("Fix the tap"));
    EXPECT_EQ(model->count(), 3) << "later changes still reach the rows";
}

} // namespace
} // namespace quilm::test
