#pragma once

// The text-art flower of a seed, as rows of coloured runs for the QML to draw, growing from seed
// to bloom when asked.

#include "Model/Flower.h"

#include <QObject>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quilm {

// A number is the seed itself; a text is turned into one by Flower::seed.
Flower flowerFromSeed(const QVariant& seed);
// The palette colour name of an ink.
QString inkName(FlowerInk ink);

class FlowerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant seed READ seed WRITE setSeed NOTIFY flowerChanged)
    Q_PROPERTY(bool grows READ grows WRITE setGrows NOTIFY growsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(int stage READ stageValue NOTIFY artChanged)
    // One entry per row of the art: a list of runs {text, ink, column} of cells of one ink, ink ""
    // for blank cells (no-break spaces), column the run's first cell.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY artChanged)

public:
    static constexpr int stepMilliseconds = 140;

    explicit FlowerViewModel(QObject* parent = nullptr);

    QVariant seed() const { return seed_; }
    void setSeed(const QVariant& seed);
    bool grows() const { return grows_; }
    void setGrows(bool grows);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);
    FlowerStage stage() const { return stage_; }
    int stageValue() const { return static_cast<int>(stage_); }
    QVariantList rows() const;

    // Runs the growth once: seed, sprout, bud, bloom, a step apart; nothing when the flower
    // does not grow or motion is reduced.
    Q_INVOKABLE void grow();

signals:
    void flowerChanged();
    void growsChanged();
    void reduceMotionChanged();
    void artChanged();

private:
    void setStage(FlowerStage stage);
    void step();

    QVariant seed_ = 0;
    Flower flower_{FlowerSpecies::daisy};
    bool grows_ = true;
    bool reduceMotion_ = false;
    FlowerStage stage_ = FlowerStage::bloom;
    QTimer timer_;
};

} // namespace quilm
