#pragma once

// The sign-in button's plant: a seed at rest, a sprout under the pointer, seed-sprout-bud cycling
// while the request runs, the flower of the e-mail in bloom on success.

#include "Model/Flower.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quilm {

class SeedButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(Phase phase READ phase WRITE setPhase NOTIFY phaseChanged)
    // The flower whose species gives the bloom glyph: a number, or a text made into one.
    Q_PROPERTY(QVariant flowerSeed READ flowerSeed WRITE setFlowerSeed NOTIFY flowerChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY displayChanged)
    // Whether the surroundings enable the button (the form's rule).
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY displayChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY displayChanged)
    Q_PROPERTY(int displayedStage READ displayedStageValue NOTIFY displayChanged)
    Q_PROPERTY(QString glyph READ glyph NOTIFY displayChanged)
    // The words beside the glyph; empty when only the glyph shows.
    Q_PROPERTY(QString words READ words NOTIFY displayChanged)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY displayChanged)
    Q_PROPERTY(double opacity READ opacity NOTIFY displayChanged)
    Q_PROPERTY(double glyphScale READ glyphScale NOTIFY displayChanged)
    Q_PROPERTY(bool pressable READ pressable NOTIFY displayChanged)
    // The button's size: the model is its containment mask (see contains).
    Q_PROPERTY(QSizeF size READ size WRITE setSize NOTIFY sizeChanged)

public:
    enum Phase { Rest, Working, Bloomed };
    Q_ENUM(Phase)

    static constexpr int cycleMilliseconds = 320;

    explicit SeedButtonModel(QObject* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    Phase phase() const { return phase_; }
    void setPhase(Phase phase);
    QVariant flowerSeed() const { return flowerSeed_; }
    void setFlowerSeed(const QVariant& seed);
    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

    QSizeF size() const { return size_; }
    void setSize(const QSizeF& size);
    // Whether a point lies on a capsule (a rectangle with fully rounded ends) of that size, its
    // top left corner at 0, 0: the button answers only there, not in the corners around it.
    static bool capsuleContains(const QSizeF& size, const QPointF& point);
    // The button's containment mask: its capsule.
    Q_INVOKABLE bool contains(const QPointF& point) const { return capsuleContains(size_, point); }

    FlowerStage displayedStage() const;
    int displayedStageValue() const { return static_cast<int>(displayedStage()); }
    QString glyph() const;
    QString words() const;
    QString accessibleLabel() const;
    double opacity() const;
    double glyphScale() const { return phase_ == Bloomed ? 1.25 : 1.0; }
    // Only a resting button reacts to a press.
    bool pressable() const { return phase_ == Rest && enabled_; }

    static QString glyph(FlowerStage stage, FlowerSpecies species);

signals:
    void titleChanged();
    void phaseChanged();
    void flowerChanged();
    void displayChanged();
    void sizeChanged();

private:
    template <class T> void change(T& field, const T& value);
    void restartCycle();
    void cycle();

    QString title_;
    Phase phase_ = Rest;
    QVariant flowerSeed_ = 0;
    Flower flower_{FlowerSpecies::daisy};
    bool hovered_ = false;
    bool enabled_ = true;
    bool reduceMotion_ = false;
    FlowerStage stage_ = FlowerStage::seed;
    int cycleIndex_ = 1;
    QTimer timer_;
    QSizeF size_;
};

} // namespace quilm
