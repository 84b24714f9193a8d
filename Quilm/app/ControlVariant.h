#pragma once

// Which of the style's looks a control takes where its usual one does not fit: a text field
// without a frame inside a header or an editor card that frames it, or a button drawn as a link.
// QML, on a control of the style:
//     TextField { ControlVariant.variant: ControlVariant.Frameless }
//     Button { text: "Forgot password?"; ControlVariant.variant: ControlVariant.Link }

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quilm {

class ControlVariant : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ControlVariant is only an attached property")
    QML_ATTACHED(quilm::ControlVariant)
    Q_PROPERTY(Variant variant MEMBER variant_ NOTIFY variantChanged FINAL)

public:
    enum Variant { Standard, Frameless, Link };
    Q_ENUM(Variant)

    using QObject::QObject;
    static ControlVariant* qmlAttachedProperties(QObject* object) {
        return new ControlVariant(object);
    }

signals:
    void variantChanged();

private:
    Variant variant_ = Standard;
};

} // namespace quilm
