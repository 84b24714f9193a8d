#pragma once

// The palette, the appearance (light or dark), reduce motion, the app font and the design tokens
// (type sizes, spacing, radii, derived colours), as one object every view and the QuilmStyle
// controls read. QML: the singleton Theme, e.g. `color: Theme.paper`,
// `font: Theme.font(Theme.bodySize, Theme.Regular)`, `spacing: Theme.spacing`,
// `enabled: !Theme.reduceMotion`. Views never compute colours or write sizes of their own.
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

    // Colours derived from the palette, for states and surfaces.
    // Text selection in every field and its text.
    Q_PROPERTY(QColor selection READ violet NOTIFY appearanceChanged)
    Q_PROPERTY(QColor selectedText READ onViolet NOTIFY appearanceChanged)
    // The keyboard focus ring (FocusRing, the style's controls).
    Q_PROPERTY(QColor focusRing READ violet NOTIFY appearanceChanged)
    // Under a hovered and a pressed control or row.
    Q_PROPERTY(QColor hover READ hover NOTIFY appearanceChanged)
    Q_PROPERTY(QColor pressed READ line NOTIFY appearanceChanged)
    // A row that is hovered or takes a drop in the sidebar, and the selected row.
    Q_PROPERTY(QColor rowHover READ rowHover NOTIFY appearanceChanged)
    Q_PROPERTY(QColor rowSelected READ rowSelected NOTIFY appearanceChanged)
    // The sidebar column and the sync strip under it, one and two steps off the paper.
    Q_PROPERTY(QColor sidebar READ sidebar NOTIFY appearanceChanged)
    Q_PROPERTY(QColor statusStrip READ statusStrip NOTIFY appearanceChanged)
    // Behind a modal dialog or sheet.
    Q_PROPERTY(QColor scrim READ scrim NOTIFY appearanceChanged)
    // A placeholder that should recede further than muted text (notes).
    Q_PROPERTY(QColor faintText READ faintText NOTIFY appearanceChanged)
    // Text of a disabled control.
    Q_PROPERTY(QColor disabledText READ disabledText NOTIFY appearanceChanged)

    // The app's font for text that sets none: the window's font, which every label, field and
    // text area inherits, and the style's dialogs, popups and panes hand to what they hold (the
    // style's buttons, menus and rows use the body size).
    Q_PROPERTY(QFont defaultFont READ defaultFont CONSTANT)
    // Type sizes in device-independent pixels.
    Q_PROPERTY(int captionSize MEMBER captionSize_ CONSTANT)
    Q_PROPERTY(int footnoteSize MEMBER footnoteSize_ CONSTANT)
    Q_PROPERTY(int bodySize MEMBER bodySize_ CONSTANT)
    Q_PROPERTY(int calloutSize MEMBER calloutSize_ CONSTANT)
    Q_PROPERTY(int headlineSize MEMBER headlineSize_ CONSTANT)
    Q_PROPERTY(int titleSize MEMBER titleSize_ CONSTANT)
    Q_PROPERTY(int title2Size MEMBER title2Size_ CONSTANT)
    Q_PROPERTY(int largeTitleSize MEMBER largeTitleSize_ CONSTANT)
    Q_PROPERTY(int displaySize MEMBER displaySize_ CONSTANT)

    // Spacing, smallest to largest.
    Q_PROPERTY(int spacingTiny MEMBER spacingTiny_ CONSTANT)
    Q_PROPERTY(int spacingSmall MEMBER spacingSmall_ CONSTANT)
    Q_PROPERTY(int spacingCompact MEMBER spacingCompact_ CONSTANT)
    Q_PROPERTY(int spacing MEMBER spacing_ CONSTANT)
    Q_PROPERTY(int spacingMedium MEMBER spacingMedium_ CONSTANT)
    Q_PROPERTY(int spacingLarge MEMBER spacingLarge_ CONSTANT)
    Q_PROPERTY(int spacingXLarge MEMBER spacingXLarge_ CONSTANT)
    Q_PROPERTY(int spacingHuge MEMBER spacingHuge_ CONSTANT)

    // Corner radii: menu entries, controls, fields and search, sheets and dialogs, cards.
    Q_PROPERTY(int radiusSmall MEMBER radiusSmall_ CONSTANT)
    Q_PROPERTY(int radius MEMBER radius_ CONSTANT)
    Q_PROPERTY(int radiusMedium MEMBER radiusMedium_ CONSTANT)
    Q_PROPERTY(int radiusLarge MEMBER radiusLarge_ CONSTANT)
    Q_PROPERTY(int radiusCard MEMBER radiusCard_ CONSTANT)

    // The height of a one-line control (buttons, compact fields, list rows of the sidebar).
    Q_PROPERTY(int controlHeight MEMBER controlHeight_ CONSTANT)
    // The list pane's side margin: its rows, headers and drop line start this far in.
    Q_PROPERTY(int listInset MEMBER listInset_ CONSTANT)
    // The keyboard focus ring: its stroke and how far it stands off the control.
    Q_PROPERTY(int focusRingWidth MEMBER focusRingWidth_ CONSTANT)
    Q_PROPERTY(int focusRingGap MEMBER focusRingGap_ CONSTANT)

public:
    enum Weight { Regular, Medium, Bold, Heavy };
    Q_ENUM(Weight)

    // Follows the desktop through the session bus.
    explicit Theme(QObject* parent = nullptr);
    // Follows the desktop portal on that bus.
    Theme(QDBusConnection bus, QObject* parent);

    // Makes the Qt Quick controls draw in the app's own style, QuilmStyle, and the app's font
    // the default of every text. Call it before any QML that imports QtQuick.Controls is loaded.
    static void useStyle();
    // Has the font database ready the cuts that most texts of a window use (prepareFonts()).
    static void prepareCommonFonts();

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

    QColor hover() const;
    QColor rowHover() const;
    QColor rowSelected() const;
    QColor sidebar() const;
    QColor statusStrip() const;
    QColor scrim() const;
    QColor faintText() const;
    QColor disabledText() const;

    // The app font at a size in device-independent pixels and one of the four weights.
    Q_INVOKABLE QFont font(double size, int weight = Regular) const;
    QFont defaultFont() const { return font(calloutSize_, Regular); }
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

    static constexpr int captionSize_ = 11;
    static constexpr int footnoteSize_ = 12;
    static constexpr int bodySize_ = 13;
    static constexpr int calloutSize_ = 14;
    static constexpr int headlineSize_ = 15;
    static constexpr int titleSize_ = 17;
    static constexpr int title2Size_ = 18;
    static constexpr int largeTitleSize_ = 24;
    static constexpr int displaySize_ = 28;

    static constexpr int spacingTiny_ = 2;
    static constexpr int spacingSmall_ = 4;
    static constexpr int spacingCompact_ = 6;
    static constexpr int spacing_ = 8;
    static constexpr int spacingMedium_ = 10;
    static constexpr int spacingLarge_ = 12;
    static constexpr int spacingXLarge_ = 16;
    static constexpr int spacingHuge_ = 20;

    static constexpr int radiusSmall_ = 4;
    static constexpr int radius_ = 6;
    static constexpr int radiusMedium_ = 8;
    static constexpr int radiusLarge_ = 10;
    static constexpr int radiusCard_ = 12;

    static constexpr int controlHeight_ = 30;
    static constexpr int listInset_ = 24;
    static constexpr int focusRingWidth_ = 2;
    static constexpr int focusRingGap_ = 3;
};

} // namespace quilm
