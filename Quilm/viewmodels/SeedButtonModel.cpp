/*
 * Derives everything the sign-in button shows from its phase, hover, enabled and reduce-motion
 * flags and a flower seed. It emits displayChanged so that QML re-reads the derived properties.
 * Entering Working without reduced motion starts a timer whose ticks step a stage through seed,
 * sprout and bud; any phase change or reduce-motion change first stops it. The capsule test serves
 * as the button's containment mask.
 */
#include "viewmodels/SeedButtonModel.h"

#include "viewmodels/FlowerViewModel.h"

#include <algorithm>

namespace quilm {

bool SeedButtonModel::capsuleContains(const QSizeF& size, const QPointF& point) {
    if (point.x() < 0 || point.y() < 0 || point.x() > size.width() || point.y() > size.height())
        return false;
    // For example, a 100 by 40 size gives radius 20 and a spine from x 20 to 80. The point (5, 5)
    // lies 450 squared units from centre (20, 20), over 400, so it misses; (50, 35) lies 225 from
    // (50, 20), so it hits.
    const double radius = std::min(size.width(), size.height()) / 2;
    // The nearest point of the capsule's spine, a segment between the centres of its two ends.
    const bool wide = size.width() >= size.height();
    const double along = wide ? point.x() : point.y();
    const double length = wide ? size.width() : size.height();
    const double spine = std::clamp(along, radius, length - radius);
    const QPointF centre = wide ? QPointF(spine, radius) : QPointF(radius, spine);
    const QPointF offset = point - centre;
    return QPointF::dotProduct(offset, offset) <= radius * radius;
}

SeedButtonModel::SeedButtonModel(QObject* parent) : QObject(parent) {
    timer_.setInterval(cycleMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &SeedButtonModel::cycle);
}

// Used for fields that feed only the derived display and have no signal of their own.
template <class T> void SeedButtonModel::change(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    emit displayChanged();
}

void SeedButtonModel::setTitle(const QString& title) {
    if (title == title_)
        return;
    title_ = title;
    emit titleChanged();
    emit displayChanged();
}

void SeedButtonModel::setPhase(Phase phase) {
    if (phase == phase_)
        return;
    phase_ = phase;
    restartCycle();
    emit phaseChanged();
    emit displayChanged();
}

void SeedButtonModel::setFlowerSeed(const QVariant& seed) {
    if (seed == flowerSeed_)
        return;
    flowerSeed_ = seed;
    flower_ = flowerFromSeed(seed);
    emit flowerChanged();
    emit displayChanged();
}

void SeedButtonModel::setHovered(bool hovered) {
    change(hovered_, hovered);
}
// Only the mask uses the size, so displayChanged is not emitted.
void SeedButtonModel::setSize(const QSizeF& size) {
    if (size == size_)
        return;
    size_ = size;
    emit sizeChanged();
}

void SeedButtonModel::setEnabled(bool enabled) {
    change(enabled_, enabled);
}

void SeedButtonModel::setReduceMotion(bool on) {
    if (on == reduceMotion_)
        return;
    reduceMotion_ = on;
    restartCycle();
    emit displayChanged();
}

// The cycle belongs to the working phase: every change of phase ends it, and a new working
// phase starts it again from the seed.
void SeedButtonModel::restartCycle() {
    timer_.stop();
    if (phase_ != Working || reduceMotion_)
        return;
    stage_ = FlowerStage::seed;
    // Starting at 1 makes the first tick, 320 ms later, show sprout; the seed shows until then.
    cycleIndex_ = 1;
    timer_.start();
}

void SeedButtonModel::cycle() {
    static constexpr FlowerStage order[] = {FlowerStage::seed, FlowerStage::sprout,
                                            FlowerStage::bud};
    // cycleIndex_ values 1, 2, 3, 4 give sprout, bud, seed, sprout; the modulo keeps the index
    // within the three stages.
    stage_ = order[cycleIndex_ % 3];
    ++cycleIndex_;
    emit displayChanged();
}

FlowerStage SeedButtonModel::displayedStage() const {
    switch (phase_) {
    case Rest:
        return hovered_ && enabled_ ? FlowerStage::sprout : FlowerStage::seed;
    case Working:
        return reduceMotion_ ? FlowerStage::sprout : stage_;
    case Bloomed:
        return FlowerStage::bloom;
    }
    // Reached only for a phase value outside the enum.
    return FlowerStage::seed;
}

QString SeedButtonModel::glyph(FlowerStage stage, FlowerSpecies species) {
    switch (stage) {
    case FlowerStage::seed:
        return QStringLiteral(".");
    case FlowerStage::sprout:
        return QStringLiteral("\\|/");
    case FlowerStage::bud:
        return QStringLiteral("\\o/");
    case FlowerStage::bloom:
        break;
    }
    switch (species) {
    case FlowerSpecies::daisy:
        return QStringLiteral("-(@)-");
    case FlowerSpecies::tulip:
        return QStringLiteral("(V)");
    case FlowerSpecies::poppy:
        return QStringLiteral("(o@o)");
    case FlowerSpecies::bell:
        return QStringLiteral("/(@)\\");
    case FlowerSpecies::aster:
        return QStringLiteral("*(@)*");
    }
    return {};
}

QString SeedButtonModel::glyph() const {
    return glyph(displayedStage(), flower_.species());
}

QString SeedButtonModel::words() const {
    if (phase_ == Rest)
        return title_;
    // With reduced motion the glyph stays a still sprout, so the words say that work is going on.
    if (phase_ == Working && reduceMotion_)
        return tr("Signing in");
    return {};
}

QString SeedButtonModel::accessibleLabel() const {
    // A bloomed button also reads as signing in.
    return phase_ == Rest ? title_ : tr("Signing in");
}

double SeedButtonModel::opacity() const {
    // A resting, disabled button dims to 0.45; working and bloomed buttons stay opaque whatever
    // enabled is.
    return phase_ == Rest && !enabled_ ? 0.45 : 1.0;
}

} // namespace quilm
