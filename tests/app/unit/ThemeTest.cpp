// The palette in both appearances, the controls' palette, and where light/dark and reduce motion
// come from: the environment's overrides, then the desktop portal on the session bus, followed
// live, then light with full motion.
#include "app/Theme.h"
#include "AppHarness.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace quilm::test {
namespace {

// One row per palette name: the colour expected in the dark and in the light appearance, as
// 0xRRGGBB read by QColor::fromRgb.
struct PaletteCase {
    const char* name;
    unsigned dark;
    unsigned light;
};

// The theme sits on an unconnected QDBusConnection, so no bus is asked and only setDark decides
// the appearance. Each name is checked through color() and through the Qt property of the same
// name, so a colour in the table that is not also a property fails here.
TEST(Theme, EveryPaletteColourHasItsLightAndDarkValue) {
    const PaletteCase cases[] = {
        {"paper", 0x17161A, 0xFBFAF7},   {"muted", 0xA39F97, 0x6F6A61},
        {"coral", 0xFF8A70, 0xF26B4E},   {"violet", 0x9D8CFF, 0x5B3DF5},
        {"surface", 0x26252B, 0xFFFFFF}, {"text", 0xECEBE7, 0x1D1B18},
        {"line", 0x302E35, 0xE5E1D8},    {"onViolet", 0x17142A, 0xFFFFFF},
        {"pink", 0xFF7FB8, 0xF0569B},    {"sun", 0xF5C95A, 0xF2B93B},
        {"leaf", 0x5CC98A, 0x3AA56B},    {"sky", 0x6FB0F5, 0x3F8FE0},
    };
    Theme theme(QDBusConnection(QString()), nullptr);
    for (bool dark : {false, true}) {
        theme.setDark(dark);
        for (const PaletteCase& c : cases) {
            const QColor colour = theme.color(QString::fromLatin1(c.name));
            EXPECT_EQ(colour, QColor::fromRgb(dark ? c.dark : c.light))
                << c.name << (dark ? " dark" : " light");
            // The property QML binds to reads the same value.
            EXPECT_EQ(theme.property(c.name).value<QColor>(), colour) << c.name;
        }
    }
    // An unknown name gives transparent instead of failing.
    EXPECT_EQ(theme.color("no such colour"), QColor(Qt::transparent));
}

// Setting the appearance also installs an application-wide palette, read back here from
// QGuiApplication; each assertion pins one palette role to one theme colour.
TEST(Theme, TheControlsPaletteFollowsTheAppearance) {
    Theme theme(QDBusConnection(QString()), nullptr);
    for (bool dark : {true, false}) {
        theme.setDark(dark);
        const QPalette palette = QGuiApplication::palette();
        EXPECT_EQ(palette.color(QPalette::Window), theme.paper());
        EXPECT_EQ(palette.color(QPalette::Base), theme.surface());
        EXPECT_EQ(palette.color(QPalette::Text), theme.text());
        EXPECT_EQ(palette.color(QPalette::ButtonText), theme.text());
        EXPECT_EQ(palette.color(QPalette::Highlight), theme.violet());
        EXPECT_EQ(palette.color(QPalette::PlaceholderText), theme.muted());
        // Text must stay readable on the field and the window in both appearances.
        EXPECT_GT(std::abs(palette.color(QPalette::Text).lightness() -
                           palette.color(QPalette::Base).lightness()),
                  150);
    }
}

// value is the environment variable's text, desktop is what the portal reported (nullopt when it
// gave nothing), and expected is the resolved flag.
struct OverrideCase {
    const char* value;
    std::optional<bool> desktop;
    bool expected;
};

// Only the exact lowercase "dark" and "light" override. "Dark" and "purple" fall through to the
// desktop, so "purple" with a dark desktop gives dark, and no desktop answer gives light.
TEST(Theme, TheEnvironmentOverridesTheDesktopAppearance) {
    const OverrideCase cases[] = {
        {"dark", false, true},
        {"light", true, false},
        {"", true, true},
        {"", false, false},
        {"", std::nullopt, false},
        {"dark", std::nullopt, true},
        {"Dark", std::nullopt, false},
        {"purple", true, true},
    };
    for (const OverrideCase& c : cases)
        EXPECT_EQ(Theme::darkFrom(QString::fromLatin1(c.value), c.desktop), c.expected)
            << "QUILM_APPEARANCE=" << c.value;
}

// "1" and "0" force reduce motion on and off. Any other text follows the desktop inverted: "yes"
// with animations off gives true, and no answer gives false.
TEST(Theme, TheEnvironmentOverridesTheDesktopAnimations) {
    // The desktop says whether it animates; reduce motion is the opposite.
    const OverrideCase cases[] = {
        {"1", true, true}, {"0", false, false},       {"", false, true},
        {"", true, false}, {"", std::nullopt, false}, {"yes", false, true},
    };
    for (const OverrideCase& c : cases)
        EXPECT_EQ(Theme::reduceMotionFrom(QString::fromLatin1(c.value), c.desktop), c.expected)
            << "QUILM_REDUCE_MOTION=" << c.value;
}

// A private session bus with a desktop portal whose settings the test sets.
class FakePortal final : public QDBusVirtualObject {
public:
    // Only Read and ReadOne on the Settings interface are answered; returning false leaves every
    // other call to Qt's own handling.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const bool readOne = message.member() == u"ReadOne";
        if (message.interface() != u"org.freedesktop.portal.Settings" ||
            (!readOne && message.member() != u"Read"))
            return false;
        // With onlyRead set, ReadOne fails as an unknown method, so the theme must fall back to
        // Read.
        if (readOne && onlyRead) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no ReadOne"));
            return true;
        }
        // The first two arguments are the setting's group and key; a missing argument becomes an
        // empty string and so misses the map.
        const QList<QVariant> arguments = message.arguments();
        const auto found = settings.find({arguments.value(0).toString().toStdString(),
                                          arguments.value(1).toString().toStdString()});
        // An unset setting is answered with the portal's NotFound error, not with an empty value.
        if (found == settings.end()) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("none")));
            return true;
        }
        QVariant value = QVariant::fromValue(QDBusVariant(found->second));
        // Version 1 portals wrap the value once more.
        if (!readOne)
            value = QVariant::fromValue(QDBusVariant(value));
        connection.send(message.createReply(value));
        return true;
    }
    // An empty introspection is enough, because the theme calls the methods by name.
    QString introspect(const QString&) const override { return {}; }

    // Settings are keyed by (group, key) as std::string, so the tests can fill them with string
    // literals.
    std::map<std::pair<std::string, std::string>, QVariant> settings;
    bool onlyRead = false;
};

// Each test gets its own dbus-daemon; the fake portal's object is registered at once, but the
// portal's well-known name only in startPortal.
class ThemeOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        // --print-address=1 writes the bus address to stdout, so the first line read is the
        // address; a failed ASSERT here stops the test before it touches the bus.
        ASSERT_TRUE(daemon_.waitForReadyRead(5000)) << "dbus-daemon did not start";
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        QDBusConnection portalBus = QDBusConnection::connectToBus(address_, "theme-test-portal");
        ASSERT_TRUE(portalBus.isConnected());
        portal_ = std::make_unique<FakePortal>();
        portalBus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                        portal_.get());
    }
    // The named connections are dropped before the daemon is killed, and the overrides are unset
    // so they do not carry into the next test.
    void TearDown() override {
        QDBusConnection::disconnectFromBus("theme-test-client");
        QDBusConnection::disconnectFromBus("theme-test-portal");
        daemon_.kill();
        daemon_.waitForFinished();
        qunsetenv("QUILM_APPEARANCE");
        qunsetenv("QUILM_REDUCE_MOTION");
    }

    // Until the name is claimed, the object is reachable only through the connection's unique
    // name, so a theme calling the well-known name finds no portal.
    void startPortal() {
        ASSERT_TRUE(QDBusConnection(QStringLiteral("theme-test-portal"))
                        .registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }
    // A separately named connection makes the theme a different peer from the portal; TearDown
    // drops it by this name.
    QDBusConnection client() {
        return QDBusConnection::connectToBus(address_, "theme-test-client");
    }
    // The stored value is updated before the signal is sent, so a Read made after the signal
    // agrees with it.
    void change(const char* group, const char* key, const QVariant& value) {
        portal_->settings[{group, key}] = value;
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << QString::fromLatin1(group) << QString::fromLatin1(key)
               << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection(QStringLiteral("theme-test-portal")).send(signal);
    }

    QProcess daemon_;
    QString address_;
    std::unique_ptr<FakePortal> portal_;
};

// Portal answers arrive asynchronously, so each expectation polls with waitFor. Colour scheme 1
// gives dark and 2 gives light, and enable-animations false gives reduce motion.
TEST_F(ThemeOnBus, FollowsTheDesktopsColourSchemeAndAnimationsLive) {
    portal_->settings[{"org.freedesktop.appearance", "color-scheme"}] = QVariant(1u);
    portal_->settings[{"org.gnome.desktop.interface", "enable-animations"}] = QVariant(false);
    startPortal();
    Theme theme(client(), nullptr);
    EXPECT_TRUE(AppHarness::waitFor([&] { return theme.isDark() && theme.reduceMotion(); }));
    // The installed palette follows the portal too: its window colour is the dark paper value from
    // the palette table.
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor::fromRgb(0x17161A));

    change("org.freedesktop.appearance", "color-scheme", QVariant(2u));
    EXPECT_TRUE(AppHarness::waitFor([&] { return !theme.isDark(); }));
    change("org.freedesktop.appearance", "color-scheme", QVariant(1u));
    EXPECT_TRUE(AppHarness::waitFor([&] { return theme.isDark(); }));
    // "No preference" is light.
    change("org.freedesktop.appearance", "color-scheme", QVariant(0u));
    EXPECT_TRUE(AppHarness::waitFor([&] { return !theme.isDark(); }));
    change("org.gnome.desktop.interface", "enable-animations", QVariant(true));
    EXPECT_TRUE(AppHarness::waitFor([&] { return !theme.reduceMotion(); }));
}

// ReadOne is refused here, so dark can only come through the Read fallback and its doubly wrapped
// value.
TEST_F(ThemeOnBus, AnOlderPortalIsReadThroughRead) {
    portal_->onlyRead = true;
    portal_->settings[{"org.freedesktop.appearance", "color-scheme"}] = QVariant(1u);
    startPortal();
    Theme theme(client(), nullptr);
    EXPECT_TRUE(AppHarness::waitFor([&] { return theme.isDark(); }));
}

// The overrides are set before the theme is built. The portal then offers the opposite answers,
// both at start and as live changes.
TEST_F(ThemeOnBus, TheEnvironmentWinsOverThePortal) {
    portal_->settings[{"org.freedesktop.appearance", "color-scheme"}] = QVariant(1u);
    portal_->settings[{"org.gnome.desktop.interface", "enable-animations"}] = QVariant(true);
    startPortal();
    qputenv("QUILM_APPEARANCE", "light");
    qputenv("QUILM_REDUCE_MOTION", "1");
    Theme theme(client(), nullptr);
    change("org.freedesktop.appearance", "color-scheme", QVariant(1u));
    change("org.gnome.desktop.interface", "enable-animations", QVariant(true));
    // Give the portal's answers time to arrive; they must change nothing.
    AppHarness::waitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(theme.isDark());
    EXPECT_TRUE(theme.reduceMotion());
}

// startPortal is not called, so the portal's name has no owner on the bus; after the wait the
// theme keeps light with full motion.
TEST_F(ThemeOnBus, NoPortalOnTheBusMeansLightWithMotion) {
    Theme theme(client(), nullptr);
    AppHarness::waitFor([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(theme.isDark());
    EXPECT_FALSE(theme.reduceMotion());
}

} // namespace
} // namespace quilm::test
