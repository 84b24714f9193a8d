#pragma once

// What a control's action means, so that the style colours it and views never do: the accent
// (violet) of the action a person most likely wants, or the warning colour (coral) of one that
// deletes or signs out. QML, on any control of the style:
//     Button { text: "Empty Trash"; ControlTone.tone: ControlTone.Destructive }

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quilm {

class ControlTone : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ControlTone is only an attached property")
    QML_ATTACHED(quilm::ControlTone)
    Q_PROPERTY(Tone tone READ tone WRITE setTone NOTIFY toneChanged FINAL)

public:
    enum Tone { Plain, Accent, Destructive };
    Q_ENUM(Tone)

    explicit ControlTone(QObject* parent = nullptr) : QObject(parent) {}

    Tone tone() const { return tone_; }
    void setTone(Tone tone);

    static ControlTone* qmlAttachedProperties(QObject* object) { return new ControlTone(object); }

signals:
    void toneChanged();

private:
    Tone tone_ = Plain;
};

} // namespace quilm
