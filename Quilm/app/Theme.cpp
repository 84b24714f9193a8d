/*
 * Works out whether the app is light or dark and whether motion is reduced, hands out the palette
 * colours and derived colours for that appearance, and keeps the application palette in step. Both
 * flags come from an environment override if it holds a known value, else from DesktopSettings,
 * and are worked out again each time DesktopSettings emits changed. Each palette colour is a
 * dark/light pair in one table, and pick() chooses the half that matches dark_. Every change of
 * appearance emits appearanceChanged, which installs a fresh controlPalette() on the application.
 */
#include "app/Theme.h"

#include "app/AppFont.h"
#include "app/DesktopSettings.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

// Imports the style's QML plugin statically, so that the "QuilmStyle" name passed to QQuickStyle
// in useStyle() can be resolved.
Q_IMPORT_QML_PLUGIN(QuilmStylePlugin)

#include <algorithm>
#include <cmath>

namespace quilm {

// Delegates to the bus constructor with the session bus, so both constructors set things up the
// same way.
Theme::Theme(QObject* parent) : Theme(QDBusConnection::sessionBus(), parent) {}

Theme::Theme(QDBusConnection bus, QObject* parent)
    : QObject(parent), desktop_(new DesktopSettings(std::move(bus), this)) {
    connect(desktop_, &DesktopSettings::changed, this, &Theme::followDesktop);
    // Later appearance changes reach the controls through this connection; the constructor
    // installs the first palette itself at the end.
    connect(this, &Theme::appearanceChanged, this,
            [this] { QGuiApplication::setPalette(controlPalette()); });
    // Assigns the fields directly, not through the setters, so no change signals fire during
    // construction.
    dark_ = darkFrom(qEnvironmentVariable("QUILM_APPEARANCE"), desktop_->prefersDark());
    reduceMotion_ = reduceMotionFrom(qEnvironmentVariable("QUILM_REDUCE_MOTION"),
                                     desktop_->animationsEnabled());
    QGuiApplication::setPalette(controlPalette());
}

void Theme::useStyle() {
    QQuickStyle::setStyle(QStringLiteral("QuilmStyle"));
    // Texts start in the window's font before their own applies: with the desktop's default
    // they would have it matched and loaded for nothing as the window is made.
    QGuiApplication::setFont(appFont(calloutSize_, AppFontWeight::regular));
}

void Theme::prepareCommonFonts() {
    using enum AppFontWeight;
    static constexpr std::pair<double, AppFontWeight> common[] = {
        {bodySize_, regular},    {bodySize_, medium},     {footnoteSize_, regular},
        {footnoteSize_, medium}, {calloutSize_, regular}, {calloutSize_, medium},
        {calloutSize_, bold},    {captionSize_, regular}, {captionSize_, medium},
        {headlineSize_, bold},   {titleSize_, bold},      {largeTitleSize_, bold},
    };
    prepareFonts(common);
}

// The comparison is exact: "Dark" or "DARK" matches neither value and falls through to the
// desktop, and with no desktop answer the result is light.
bool Theme::darkFrom(const QString& appearanceOverride, std::optional<bool> desktopPrefersDark) {
    if (appearanceOverride == u"dark")
        return true;
    if (appearanceOverride == u"light")
        return false;
    return desktopPrefersDark.value_or(false);
}

// The desktop reports whether it animates, the opposite of reduce motion: true gives false, false
// gives true, and no answer counts as animating, so the result is false.
bool Theme::reduceMotionFrom(const QString& reduceMotionOverride,
                             std::optional<bool> desktopAnimates) {
    if (reduceMotionOverride == u"1")
        return true;
    if (reduceMotionOverride == u"0")
        return false;
    return !desktopAnimates.value_or(true);
}

// Reads the environment again on every desktop change, so an override still wins after the desktop
// switches.
void Theme::followDesktop() {
    setDark(darkFrom(qEnvironmentVariable("QUILM_APPEARANCE"), desktop_->prefersDark()));
    setReduceMotion(reduceMotionFrom(qEnvironmentVariable("QUILM_REDUCE_MOTION"),
                                     desktop_->animationsEnabled()));
}

void Theme::setDark(bool dark) {
    // Returning on an unchanged value keeps repeated desktop notifications from emitting and
    // reinstalling the palette.
    if (dark == dark_)
        return;
    dark_ = dark;
    emit appearanceChanged();
}

void Theme::setReduceMotion(bool on) {
    if (on == reduceMotion_)
        return;
    reduceMotion_ = on;
    emit reduceMotionChanged();
}

namespace {

// One palette entry: the name color() looks up, and its 0xRRGGBB value in the dark and in the
// light appearance.
struct PaletteColour {
    const char16_t* name;
    unsigned dark;
    unsigned light;
};

// In the order of Theme's properties.
constexpr PaletteColour paletteColours[] = {
    {u"paper", 0x17161A, 0xFBFAF7},   {u"muted", 0xA39F97, 0x6F6A61},
    {u"coral", 0xFF8A70, 0xF26B4E},   {u"violet", 0x9D8CFF, 0x5B3DF5},
    {u"surface", 0x26252B, 0xFFFFFF}, {u"text", 0xECEBE7, 0x1D1B18},
    {u"line", 0x302E35, 0xE5E1D8},    {u"onViolet", 0x17142A, 0xFFFFFF},
    {u"pink", 0xFF7FB8, 0xF0569B},    {u"sun", 0xF5C95A, 0xF2B93B},
    {u"leaf", 0x5CC98A, 0x3AA56B},    {u"sky", 0x6FB0F5, 0x3F8FE0},
};

} // namespace

// index must be a position in paletteColours (0 to 11), as each accessor below and color() pass.
QColor Theme::pick(int index) const {
    const PaletteColour& colour = paletteColours[index];
    return QColor::fromRgb(dark_ ? colour.dark : colour.light);
}

// clang-format off
QColor Theme::paper() const { return pick(0); }
// Each index is that colour's position in paletteColours, so reordering the table means
// renumbering these accessors.
QColor Theme::muted() const { return pick(1); }
QColor Theme::coral() const { return pick(2); }
QColor Theme::violet() const { return pick(3); }
QColor Theme::surface() const { return pick(4); }
QColor Theme::text() const { return pick(5); }
QColor Theme::line() const { return pick(6); }
QColor Theme::onViolet() const { return pick(7); }
QColor Theme::pink() const { return pick(8); }
QColor Theme::sun() const { return pick(9); }
QColor Theme::leaf() const { return pick(10); }
QColor Theme::sky() const { return pick(11); }
// clang-format on

namespace {

// Takes the colour by value and returns it with a new alpha, leaving the caller's colour as it
// was.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

} // namespace

QColor Theme::hover() const {
    return withAlpha(line(), 0.5);
}
QColor Theme::rowHover() const {
    return withAlpha(line(), 0.7);
}
QColor Theme::rowSelected() const {
    // The violet tint is stronger in dark (0.32) than in light (0.14).
    return withAlpha(violet(), dark_ ? 0.32 : 0.14);
}
QColor Theme::sidebar() const {
    // lighter(120) raises the HSV value by 20% and darker(102) divides it by 1.02, so the sidebar
    // sits a small step off the paper in both appearances; statusStrip uses bigger steps (135 and
    // 105).
    return dark_ ? paper().lighter(120) : paper().darker(102);
}
QColor Theme::statusStrip() const {
    return dark_ ? paper().lighter(135) : paper().darker(105);
}
QColor Theme::scrim() const {
    // Black at alpha 115 of 255 (about 45%) in dark and 64 (about 25%) in light.
    return QColor(0, 0, 0, dark_ ? 115 : 64);
}
QColor Theme::faintText() const {
    return withAlpha(muted(), 0.7);
}
QColor Theme::disabledText() const {
    return dark_ ? QColor::fromRgb(0x6C6962) : QColor::fromRgb(0xAAA59C);
}

QFont Theme::font(double size, int weight) const {
    // The weight is clamped to 0–3, the range of Weight, before the cast, so 7 gives Heavy and -1
    // gives Regular.
    return appFont(size, static_cast<AppFontWeight>(qBound(0, weight, 3)));
}

// A linear, case-sensitive search by name over the table, so "Sky" returns transparent.
QColor Theme::color(const QString& name) const {
    for (int i = 0; i < std::ssize(paletteColours); ++i) {
        if (name == paletteColours[i].name)
            return pick(i);
    }
    return Qt::transparent;
}

namespace {

// The WCAG relative luminance: each sRGB channel is linearised, then weighted
// 0.2126/0.7152/0.0722, giving 0 for black and 1 for white; alpha is ignored.
double luminance(const QColor& colour) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

} // namespace

double Theme::contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Lighter over darker, each plus 0.05: white on black is 1.05 / 0.05 = 21, and any colour
    // against itself is 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Theme::inkOn(const QColor& fill) const {
    const QColor dark = QColor::fromRgb(0x17142A);
    const QColor white = Qt::white;
    // On a white fill, white scores 1 and the dark ink far more, so the dark ink is chosen; a tie
    // goes to white because the comparison is strict.
    return contrast(dark, fill) > contrast(white, fill) ? dark : white;
}

QPalette Theme::controlPalette() const {
    // Starts from a default-constructed QPalette, so roles not set below keep its values.
    QPalette palette;
    // Raised controls (buttons, menus, popups) sit on the surface colour, one step off the paper.
    const QColor button = dark_ ? QColor::fromRgb(0x2E2D34) : QColor::fromRgb(0xF1EEE8);
    const QColor disabled = disabledText();
    palette.setColor(QPalette::Window, paper());
    palette.setColor(QPalette::WindowText, text());
    palette.setColor(QPalette::Base, surface());
    palette.setColor(QPalette::AlternateBase, paper());
    palette.setColor(QPalette::Text, text());
    palette.setColor(QPalette::PlaceholderText, muted());
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text());
    palette.setColor(QPalette::BrightText, onViolet());
    palette.setColor(QPalette::Highlight, violet());
    palette.setColor(QPalette::HighlightedText, onViolet());
    palette.setColor(QPalette::Link, violet());
    palette.setColor(QPalette::LinkVisited, violet());
    palette.setColor(QPalette::ToolTipBase, surface());
    palette.setColor(QPalette::ToolTipText, text());
    // The Basic style draws borders and separators with these.
    palette.setColor(QPalette::Light, surface());
    palette.setColor(QPalette::Midlight, line());
    palette.setColor(QPalette::Mid, line());
    palette.setColor(QPalette::Dark, muted());
    palette.setColor(QPalette::Shadow, dark_ ? QColor(0, 0, 0, 160) : QColor(0, 0, 0, 60));
    // setColor without a group sets every group, so the disabled text colours must be set after
    // the roles above or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

} // namespace quilm
