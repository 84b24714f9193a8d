/*
 * Turns a seed, number or text, into a Flower and serves its cells at the current stage as rows of
 * single-ink runs for QML. setSeed swaps the flower, and grow() puts the stage back at seed and
 * lets the timer advance it one stage per tick up to bloom. Turning reduceMotion on cuts a running
 * growth straight to bloom. Every change of flower or stage goes out through artChanged, which the
 * stage and rows properties share, so QML rereads both together.
 */
#include "viewmodels/FlowerViewModel.h"

#include <QVariantMap>

namespace quilm {

Flower flowerFromSeed(const QVariant& seed) {
    // Only a string goes through Flower::seed; any other variant is read with toLongLong, which
    // gives 0 for a value that does not convert to a number.
    if (seed.typeId() == QMetaType::QString)
        return Flower(Flower::seed(seed.toString().toStdString()));
    return Flower(static_cast<std::int64_t>(seed.toLongLong()));
}

QString inkName(FlowerInk ink) {
    switch (ink) {
    case FlowerInk::leaf:
        return QStringLiteral("leaf");
    case FlowerInk::sun:
        return QStringLiteral("sun");
    case FlowerInk::sky:
        return QStringLiteral("sky");
    case FlowerInk::pink:
        return QStringLiteral("pink");
    case FlowerInk::coral:
        return QStringLiteral("coral");
    case FlowerInk::violet:
        return QStringLiteral("violet");
    case FlowerInk::muted:
        return QStringLiteral("muted");
    }
    // Reached only for a value outside the listed enumerators; the empty name is the same one that
    // blank cells get in rows().
    return {};
}

FlowerViewModel::FlowerViewModel(QObject* parent) : QObject(parent) {
    timer_.setInterval(stepMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &FlowerViewModel::step);
}

void FlowerViewModel::setSeed(const QVariant& seed) {
    // flowerChanged fires for any new seed value, but artChanged only when the Flower it makes
    // differs, so two seeds that give equal flowers leave the art alone.
    if (seed == seed_)
        return;
    seed_ = seed;
    const Flower flower = flowerFromSeed(seed);
    emit flowerChanged();
    if (flower == flower_)
        return;
    flower_ = flower;
    emit artChanged();
}

void FlowerViewModel::setGrows(bool grows) {
    if (grows == grows_)
        return;
    grows_ = grows;
    emit growsChanged();
}

void FlowerViewModel::setReduceMotion(bool on) {
    if (on == reduceMotion_)
        return;
    reduceMotion_ = on;
    emit reduceMotionChanged();
    // A growth already under way ends in bloom at once; QML may set the seed, and so start one,
    // before it binds this.
    if (on && timer_.isActive()) {
        timer_.stop();
        setStage(FlowerStage::bloom);
    }
}

// Starts again from seed even when the flower is already in bloom or mid-growth, restarting the
// timer's interval.
void FlowerViewModel::grow() {
    if (!grows_ || reduceMotion_)
        return;
    setStage(FlowerStage::seed);
    timer_.start();
}

void FlowerViewModel::step() {
    // A tick that arrives with the stage already at bloom or beyond only stops the timer.
    if (stage_ >= FlowerStage::bloom) {
        timer_.stop();
        return;
    }
    // Stages advance by their integer value, so this relies on seed, sprout, bud and bloom being
    // consecutive in that order; from seed, bloom then comes three ticks, 420 ms, after grow().
    setStage(static_cast<FlowerStage>(static_cast<int>(stage_) + 1));
    if (stage_ == FlowerStage::bloom)
        timer_.stop();
}

void FlowerViewModel::setStage(FlowerStage stage) {
    if (stage == stage_)
        return;
    stage_ = stage;
    emit artChanged();
}

QVariantList FlowerViewModel::rows() const {
    // Blank cells are written as one U+00A0 each rather than left out, so every cell is one
    // character and the column arithmetic below holds.
    static const QString noBreakSpace(QChar(0x00A0));
    QVariantList rows;
    for (const auto& row : flower_.cells(stage_)) {
        QVariantList runs;
        QString text;
        QString ink;
        int column = 0;
        // column already counts the run's cells, so column - text.size() is its first cell: cells
        // a, b in leaf and then c in sky give "ab" at 0 when c arrives (column 2), and the final
        // flush gives "c" at 2.
        const auto flush = [&] {
            if (!text.isEmpty())
                runs.append(QVariantMap{{QStringLiteral("text"), text},
                                        {QStringLiteral("ink"), ink},
                                        {QStringLiteral("column"), column - text.size()}});
            text.clear();
        };
        for (const Flower::Cell& cell : row) {
            // Inkless cells map to the empty name, so consecutive blank cells form one run with
            // ink "".
            const QString cellInk = cell.ink ? inkName(*cell.ink) : QString();
            if (cellInk != ink) {
                flush();
                ink = cellInk;
            }
            text += cell.ink ? QString(QChar(cell.character)) : noBreakSpace;
            ++column;
        }
        // The row's last run has no later ink change to flush it; a row without cells appends an
        // empty list of runs.
        flush();
        rows.append(QVariant(runs));
    }
    return rows;
}

} // namespace quilm
