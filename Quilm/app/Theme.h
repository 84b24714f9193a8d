#pragma once

// The palette, the appearance (light or dark), reduce motion and the app font, as one object
// every view reads. QML: the singleton Theme, e.g. `color: Theme.paper`,
// `font: Theme.font(14, Theme.Regular)`, `enabled: !Theme.reduceMotion`.
//
// Light or dark and reduce motion follow the desktop (see DesktopSettings); QUILM_APPEARANCE=
// light|dark and QUILM_REDUCE_MOTION=1|0 override it. The Qt Quick controls' palette follows too.

#include <QColor>
#include <QDBusConnection>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quilm {

class DesktopSettings;

class Theme final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(QColor paper READ paper NOTIFY appearanceChanged)
    Q_PROPERTY(QColor muted READ muted NOTIFY appearanceChanged)
    Q_PROPERTY(QColor coral READ coral NOTIFY appearanceChanged)
    Q_PROPERTY(QColor violet READ violet NOTIFY appearanceChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY appearanceChanged)
    Q_PROPERTY(QColor text READ text NOTIFY appearanceChanged)
    Q_PROPERTY(QColor line READ line NOTIFY appearanceChanged)
    Q_PROPERTY(QColor onViolet READ onViolet NOTIFY appearanceChanged)
    Q_PROPERTY(QColor pink READ pink NOTIFY appearanceChanged)
    Q_PROPERTY(QColor sun READ sun NOTIFY appearanceChanged)
    Q_PROPERTY(QColor leaf READ leaf NOTIFY appearanceChanged)
    Q_PROPERTY(QColor sky READ sky NOTIFY appearanceChanged)

public:
    enum Weight { Regular, Medium, Bold, Heavy };
    Q_ENUM(Weight)

    // Follows the desktop through the session bus.
    explicit Theme(QObject* parent = nullptr);
    // Follows the desktop portal on that bus.
    Theme(QDBusConnection bus, QObject* parent);

    // The rules behind `dark` and `reduceMotion`: an override from the environment when it is
    // one of the known values, else the desktop's preference, else light and full motion.
    static bool darkFrom(const QString& appearanceOverride, std::optional<bool> desktopPrefersDark);
    static bool reduceMotionFrom(const QString& reduceMotionOverride,
                                 std::optional<bool> desktopAnimates);

    bool isDark() const { return dark_; }
    void setDark(bool dark);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

    QColor paper() const;
    QColor muted() const;
    QColor coral() const;
    QColor violet() const;
    QColor surface() const;
    QColor text() const;
    QColor line() const;
    QColor onViolet() const;
    QColor pink() const;
    QColor sun() const;
    QColor leaf() const;
    QColor sky() const;

    // The app font at a size in device-independent pixels and one of the four weights.
    Q_INVOKABLE QFont font(double size, int weight = Regular) const;
    // A palette colour by its name ("sky", "coral", ...); transparent for an unknown name.
    Q_INVOKABLE QColor color(const QString& name) const;
    // Text and symbols on a fill of colour `fill` (a swipe button): dark ink or white, whichever
    // stands out more; white on the yellow of "Today" would hardly read.
    Q_INVOKABLE QColor inkOn(const QColor& fill) const;
    // The WCAG contrast ratio of two opaque colours, from 1 to 21.
    static double contrast(const QColor& a, const QColor& b);
    // The palette the Qt Quick controls (fields, menus, dialogs) draw with in this appearance.
    QPalette controlPalette() const;

signals:
    void appearanceChanged();
    void reduceMotionChanged();

private:
    QColor pick(int index) const;
    void followDesktop();

    DesktopSettings* desktop_ = nullptr;

    bool dark_ = false;
    bool reduceMotion_ = false;
};

} // namespace quilm
