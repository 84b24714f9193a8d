#pragma once

// The account menu's work that waits on the server: deleting the account, and the sentence shown
// when that failed. While the deletion waits the menu stays usable; a second one may be started.

#include "session/Session.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quilm {

class AccountMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quilm::Session* session READ session WRITE setSession NOTIFY sessionChanged)
    // The failure alert shows exactly while there is a problem.
    Q_PROPERTY(bool hasDeleteProblem READ hasDeleteProblem NOTIFY deleteProblemChanged)
    Q_PROPERTY(QString deleteProblem READ deleteProblem NOTIFY deleteProblemChanged)

public:
    using QObject::QObject;

    Session* session() const { return session_; }
    void setSession(Session* session);
    bool hasDeleteProblem() const { return deleteProblem_.has_value(); }
    QString deleteProblem() const { return deleteProblem_.value_or(QString()); }

    // On success the session drops the store and the window turns to the sign-in form.
    Q_INVOKABLE void deleteAccount();
    Q_INVOKABLE void clearDeleteProblem() { setDeleteProblem(std::nullopt); }

signals:
    void sessionChanged();
    void deleteProblemChanged();

private:
    void setDeleteProblem(std::optional<QString> problem);

    QPointer<Session> session_;
    std::optional<QString> deleteProblem_;
};

} // namespace quilm
