/*
 * Builds a signed-in app window over a seeded in-memory account and drives it with synthetic mouse
 * and key events. realisticAccount fills a Snapshot whose schedules and deadlines are laid out
 * around the day of now(). The seeding constructor wires that snapshot into memory storage, a UTC
 * clock fixed at now() and the given transport, then opens the window. Lookups walk the window's
 * item tree by objectName. item and openedPopup poll through AppHarness::waitFor, so callers can
 * act on things that appear only after the event loop runs. Clicks map an item's centre into scene
 * coordinates before sending it.
 */
#include "MainWindowDriver.h"


#include "Model/SnapshotStorage.h"

#include "RecordBuilders.h"

#include <QTest>

namespace quilm::test {

namespace {

// One stamp, earlier than now(), used as both creation and update time of every seeded record, so
// no record looks newer than another.
const char* const stamp = "2025-02-20T08:00:00.000Z";

// Works for any record type with position, createdAt and updatedAt; the chained assignment gives
// both timestamps the same stamp.
template <class Record> Record placed(Record record, double position) {
    record.position = position;
    record.createdAt = record.updatedAt = stamp;
    return record;
}

QuilmTask task(std::string id, std::string title, double position) {
    return placed(makeTask(std::move(id), std::move(title)), position);
}

// std::nullopt leaves the project outside any area, as "italian" and "taxes" are below.
Project project(std::string id, std::string title, std::optional<std::string> area,
                double position) {
    Project project = placed(makeProject(std::move(id), std::move(title)), position);
    project.areaId = std::move(area);
    return project;
}

Area area(std::string id, std::string title, double position) {
    return placed(makeArea(std::move(id), std::move(title)), position);
}

Heading heading(std::string id, std::string projectId, std::string title, double position) {
    return placed(makeHeading(std::move(id), std::move(projectId), std::move(title)), position);
}

} // namespace

// Fixed instant given to the environment as its clock, so every run sees the same today and the
// seeded dates keep their meaning.
QDateTime MainWindowDriver::now() {
    return QDateTime(QDate(2025, 3, 4), QTime(9, 30), Qt::UTC);
}

Snapshot MainWindowDriver::realisticAccount() {
    Snapshot s;
    s.areas = {area("home", "Home", 1), area("work", "Work", 2)};
    s.projects = {project("kitchen", "Kitchen renovation", "home", 1),
                  project("garden", "Spring garden", "home", 2),
                  project("q2plan", "Q2 planning", "work", 3),
                  project("talk", "Conference talk", "work", 4),
                  project("italian", "Learn Italian", std::nullopt, 5),
                  project("taxes", "Tax return", std::nullopt, 6)};
    // These indices follow the initializer order above: 0 is kitchen, 2 is q2plan, 5 is taxes.
    // Reordering that list moves these fields onto other projects.
    s.projects[0].notes = "Quotes from three builders before April.";
    // Against now()'s day, kitchen's deadline has passed, taxes is due that same day and q2plan's
    // is still ahead.
    s.projects[0].deadline = Day("2025-03-02");
    s.projects[2].deadline = Day("2025-03-14");
    s.projects[5].deadline = Day("2025-03-04");
    s.headings = {heading("plan", "kitchen", "Planning", 1),
                  heading("demo", "kitchen", "Demolition", 2)};

    // The returned reference is only good until the next add, because emplace_back can reallocate
    // s.tasks. Each local below is finished before the next add is called.
    auto add = [&](QuilmTask t) -> QuilmTask& { return s.tasks.emplace_back(std::move(t)); };
    add(task("plumber", "Call the plumber back", 1));
    add(task("dentist", "Book the dentist", 2)).notes = "Ask about the Thursday slot";
    QuilmTask& tiles = add(task("tiles", "Order tiles", 3));
    // tiles and agenda are scheduled on now()'s day, seedlings on the day before and parcel on a
    // later day, so views get past, present and future schedules.
    tiles.when = Bucket::anytime;
    tiles.scheduledFor = Day("2025-03-04");
    tiles.projectId = "kitchen";
    tiles.areaId = "home";
    tiles.headingId = "plan";
    tiles.tags = {"errand"};
    QuilmTask& seedlings = add(task("seedlings", "Water the seedlings", 4));
    seedlings.when = Bucket::anytime;
    seedlings.scheduledFor = Day("2025-03-03");
    seedlings.projectId = "garden";
    seedlings.areaId = "home";
    seedlings.tags = {"home"};
    QuilmTask& agenda = add(task("agenda", "Draft the planning agenda", 5));
    agenda.when = Bucket::anytime;
    agenda.scheduledFor = Day("2025-03-04");
    agenda.projectId = "q2plan";
    agenda.areaId = "work";
    agenda.tags = {"work", "deep focus"};
    QuilmTask& verbs = add(task("verbs", "Practise irregular verbs", 6));
    verbs.when = Bucket::anytime;
    verbs.projectId = "italian";
    QuilmTask& quotes = add(task("quotes", "Compare the three quotes", 7));
    quotes.when = Bucket::anytime;
    quotes.projectId = "kitchen";
    quotes.areaId = "home";
    quotes.headingId = "plan";
    quotes.deadline = Day("2025-03-06");
    QuilmTask& wall = add(task("wall", "Take down the pantry wall", 8));
    wall.when = Bucket::anytime;
    wall.projectId = "kitchen";
    wall.areaId = "home";
    wall.headingId = "demo";
    QuilmTask& parcel = add(task("parcel", "Pick up the parcel", 9));
    parcel.when = Bucket::anytime;
    parcel.scheduledFor = Day("2025-03-07");
    parcel.tags = {"errand"};
    // Left out of the anytime bucket, so it lands in the someday list.
    add(task("treehouse", "Build a treehouse", 10)).when = Bucket::someday;
    int done = 0;
    // Ids come out as done0 to done2 and positions as 20 to 22. The day digit of completedAt is 2
    // + done % 2, giving 2, 3, 2: done0 and done2 share a day, done1 is the next, and all of them
    // fall before now()'s day.
    for (const char* title : {"Renew the passport", "Send the invoice", "Clean the gutters"}) {
        QuilmTask& finished = add(task("done" + std::to_string(done), title, 20 + done));
        finished.when = Bucket::anytime;
        finished.status = TaskStatus::completed;
        finished.completedAt = "2025-03-0" + std::to_string(2 + done % 2) + "T17:00:00.000Z";
        ++done;
    }
    // Only deletedAt is set on this task, which is what puts it in the Trash.
    QuilmTask& binned = add(task("binned", "Old shopping list", 30));
    binned.deletedAt = "2025-03-01T12:00:00.000Z";
    return s;
}

// app_ must be built from a finished environment, so an immediately invoked lambda assembles it
// inside the member initializer. makeStorage captures seed by value so it can still build storage
// after this constructor returns.
MainWindowDriver::MainWindowDriver(Snapshot seed, std::shared_ptr<HTTPTransport> transport)
    : app_([&] {
          SessionEnvironment environment = AppHarness::memoryEnvironment(
              std::move(transport),
              Credentials{QUrl("http://quilm.test"), "tok", std::string("acct")});
          environment.makeStorage = [seed](const Credentials&) {
              return std::make_shared<MemorySnapshotStorage>(seed);
          };
          environment.timeZone = [] { return QTimeZone::utc(); };
          environment.now = [] { return now(); };
          return environment;
      }()) {
    // Set only after app_ is fully built; every driver method uses window_ and assumes it is set.
    window_ = app_.openWindow();
}

MainWindowDriver::MainWindowDriver(SessionEnvironment environment) : app_(std::move(environment)) {
    window_ = app_.openWindow();
}

// Dereferences the window's "scene" property without a check, so it must only be called once the
// main view has published a scene.
Scene& MainWindowDriver::scene() {
    return *window_->property("scene").value<Scene*>();
}

// Uses a vector as a stack, so the walk is depth first and returns the first match it meets.
// AppHarness::find is the fallback for named objects that are not in the item tree.
QQuickItem* MainWindowDriver::find(const QString& objectName) const {
    // List delegates and open popups are not QObject children of the window, only items under
    // its content item, so the item tree is walked as well.
    std::vector<QQuickItem*> queue{window_->contentItem()};
    while (!queue.empty()) {
        QQuickItem* next = queue.back();
        queue.pop_back();
        if (next->objectName() == objectName)
            return next;
        const QList<QQuickItem*> children = next->childItems();
        queue.insert(queue.end(), children.begin(), children.end());
    }
    return AppHarness::find(window_, objectName);
}

// Polls for up to five seconds until the item is found, visible and has a nonzero width, meaning
// it has been laid out. After a timeout it still returns an item that is visible but has zero
// width.
QQuickItem* MainWindowDriver::item(const QString& objectName) {
    QQuickItem* found = nullptr;
    AppHarness::waitFor(
        [&] {
            found = find(objectName);
            return found && found->isVisible() && found->width() > 0;
        },
        std::chrono::seconds(5));
    return found && found->isVisible() ? found : nullptr;
}

// Looks among the direct QObject children of every item for objects of this name whose "opened"
// property is true. The walk stops once a match is found. When one item has several open matches,
// the last one wins.
QObject* MainWindowDriver::openedPopup(const QString& objectName) {
    QObject* found = nullptr;
    AppHarness::waitFor([&] {
        std::vector<QQuickItem*> queue{window_->contentItem()};
        while (!queue.empty() && !found) {
            QQuickItem* next = queue.back();
            queue.pop_back();
            for (QObject* popup :
                 next->findChildren<QObject*>(objectName, Qt::FindDirectChildrenOnly))
                if (popup->property("opened").toBool())
                    found = popup;
            const QList<QQuickItem*> children = next->childItems();
            queue.insert(queue.end(), children.begin(), children.end());
        }
        return found != nullptr;
    });
    return found;
}

bool MainWindowDriver::click(const QString& objectName, Qt::MouseButton button) {
    QQuickItem* target = item(objectName);
    if (!target)
        return false;
    click(target, button);
    return true;
}

// processEvents lets the click's handlers run before the caller inspects the result.
void MainWindowDriver::click(QQuickItem* target, Qt::MouseButton button) {
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window_, button, {}, centre.toPoint());
    QCoreApplication::processEvents();
}

void MainWindowDriver::type(const QString& text) {
    // QTest types whole strings into widgets only; a window takes them key by key.
    for (QChar c : text)
        QTest::keyClick(window_, c.toLatin1());
}

void MainWindowDriver::press(Qt::Key key) {
    QTest::keyClick(window_, key);
}

void MainWindowDriver::retype(const QString& text) {
    // Select-all then Backspace clears whatever field has focus, so a field must already have
    // focus.
    QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window_, Qt::Key_Backspace);
    type(text);
}

QString MainWindowDriver::screenshot(const QString& name) {
    // qWait runs the event loop for 50 ms, so pending updates can be drawn before the capture.
    QTest::qWait(50);
    return AppHarness::screenshot(window_, name);
}

} // namespace quilm::test
