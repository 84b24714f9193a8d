// The real app binary on a real X server (Xvfb) against a real quilm-server: an account signed
// in from the keychain opens on its main window, and the window's picture is saved.
#include "AppProcess.h"
#include "RunTask.h"
#include "ServerProcess.h"
#include "XvfbProcess.h"

#include "AppHarness.h"
#include "session/Session.h"

#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

TEST(AppWindow, AStoredSignInOpensTheMainWindowOnARealDisplay) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    XvfbProcess x;
    ASSERT_TRUE(x.start()) << x.error().toStdString();

    // Sign in the way the app does, so the keychain and the snapshot folder hold the account.
    qputenv("QUILM_SERVER", QByteArray::fromStdString(server.baseURL()));
    KeychainCredentials().remove();
    {
        Session session(applicationSessionEnvironment());
        const SignInResult<Credentials> created =
            runTask(session.enter("ada@example.com", "horse battery", true));
        ASSERT_TRUE(created) << created.error().errorDescription();
        ASSERT_TRUE(session.persist(*created));
        for (const char* title : {"Water the basil", "Call the plumber", "Book the ferry"})
            session.store()->addTask(TaskDraft(title));
        ASSERT_TRUE(AppHarness::waitFor([&] { return session.store()->outbox().empty(); }));
    }
    qunsetenv("QUILM_SERVER");

    struct Look {
        const char* name;
        QRgb paper;
    };
    for (const Look look : {Look{"light", 0xFFFBFAF7}, Look{"dark", 0xFF17161A}}) {
        SCOPED_TRACE(look.name);
        QTemporaryDir runtime;
        QProcessEnvironment environment =
            AppProcess::environment(runtime.path(), qEnvironmentVariable("XDG_DATA_HOME"));
        environment.insert("QUILM_SERVER", QString::fromStdString(server.baseURL()));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", x.display());
        environment.insert("QUILM_APPEARANCE", look.name);
        const QString picture =
            AppProcess::screenshotPath(QStringLiteral("app-main-window-") + look.name);
        environment.insert("QUILM_FIRST_FRAME", picture);

        AppProcess app(environment);
        app.start();
        EXPECT_EQ(app.waitForExit(std::chrono::seconds(30)), 0) << app.output().toStdString();
        EXPECT_TRUE(app.output().contains("first frame: mainView")) << app.output().toStdString();

        const QImage image(picture);
        ASSERT_FALSE(image.isNull()) << "no picture at " << picture.toStdString();
        // 980 x 680 of content, the menu bar above it.
        EXPECT_EQ(image.width(), 980);
        EXPECT_GT(image.height(), 680);
        // The list pane's empty lower right is the paper of the appearance asked for.
        EXPECT_EQ(image.pixel(950, 650), look.paper);
        // A drawn window, not a blank one.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        }
        EXPECT_GT(colours.size(), 20);
    }
    KeychainCredentials().remove();
}

} // namespace
} // namespace quilm::test
