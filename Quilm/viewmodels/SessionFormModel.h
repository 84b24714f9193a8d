#pragma once

// What the sign-in form, the reset sheet and the devices sheet share: the session they call and
// the problem line that shows a failure's sentence.

#include "session/Session.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quilm {

class SessionFormModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(quilm::Session* session READ session WRITE setSession NOTIFY sessionChanged)
    // The line under the fields; hasProblem tells an empty sentence from none.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(bool hasProblem READ hasProblem NOTIFY problemChanged)

public:
    explicit SessionFormModel(QObject* parent = nullptr) : QObject(parent) {}

    Session* session() const { return session_; }
    void setSession(Session* session);
    QString problem() const { return problem_.value_or(QString()); }
    bool hasProblem() const { return problem_.has_value(); }

signals:
    void sessionChanged();
    void problemChanged();

protected:
    void setProblem(std::optional<QString> problem);
    void showError(const SignInError& error);

private:
    QPointer<Session> session_;
    std::optional<QString> problem_;
};

} // namespace quilm
