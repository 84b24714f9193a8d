#include "app/Theme.h"

namespace quilm {

Theme::Theme(QObject* parent) : QObject(parent) {
    dark_ = qEnvironmentVariable("QUILM_APPEARANCE") == u"dark";
    reduceMotion_ = qEnvironmentVariable("QUILM_REDUCE_MOTION") == u"1";
}

void Theme::setDark(bool dark) {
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

QColor Theme::pick(unsigned darkRGB, unsigned lightRGB) const {
    return QColor::fromRgb(dark_ ? darkRGB : lightRGB);
}

QColor Theme::paper() const { return pick(0x17161A, 0xFBFAF7); }
QColor Theme::muted() const { return pick(0xA39F97, 0x6F6A61); }
QColor Theme::coral() const { return pick(0xFF8A70, 0xF26B4E); }
QColor Theme::violet() const { return pick(0x9D8CFF, 0x5B3DF5); }
QColor Theme::surface() const { return pick(0x26252B, 0xFFFFFF); }
QColor Theme::text() const { return pick(0xECEBE7, 0x1D1B18); }
QColor Theme::line() const { return pick(0x302E35, 0xE5E1D8); }
QColor Theme::onViolet() const { return pick(0x17142A, 0xFFFFFF); }
QColor Theme::pink() const { return pick(0xFF7FB8, 0xF0569B); }
QColor Theme::sun() const { return pick(0xF5C95A, 0xF2B93B); }
QColor Theme::leaf() const { return pick(0x5CC98A, 0x3AA56B); }
QColor Theme::sky() const { return pick(0x6FB0F5, 0x3F8FE0); }

QFont Theme::font(double size, int weight) const {
    static constexpr int weights[] = {450, 550, 700, 800};
    QFont f(QStringLiteral("Pelm Variable"));
    f.setPixelSize(qRound(size));
    f.setWeight(static_cast<QFont::Weight>(weights[qBound(0, weight, 3)]));
    return f;
}

QColor Theme::color(const QString& name) const {
    if (name == u"paper") return paper();
    if (name == u"muted") return muted();
    if (name == u"coral") return coral();
    if (name == u"violet") return violet();
    if (name == u"surface") return surface();
    if (name == u"text") return text();
    if (name == u"line") return line();
    if (name == u"onViolet") return onViolet();
    if (name == u"pink") return pink();
    if (name == u"sun") return sun();
    if (name == u"leaf") return leaf();
    if (name == u"sky") return sky();
    return Qt::transparent;
}

} // namespace quilm
