/*
 * Holds the menu's session and the last deletion failure, and emits a change signal only when a
 * value really differs. Deletion runs as a coroutine that guards both the model and the session
 * with QPointer.
 */
#include "viewmodels/AccountMenuModel.h"

#include <qcoro/qcorotask.h>

namespace quilm {

void AccountMenuModel::setSession(Session* session) {
    if (session == session_)
        return;
    session_ = session;
    emit sessionChanged();
}

void AccountMenuModel::setDeleteProblem(std::optional<QString> problem) {
    if (problem == deleteProblem_)
        return;
    deleteProblem_ = std::move(problem);
    emit deleteProblemChanged();
}

void AccountMenuModel::deleteAccount() {
    if (!session_)
        return;
    // The lambda is called at once and its Task is dropped, so deleteAccount returns as soon as
    // the coroutine first waits on the server.
    [](QPointer<AccountMenuModel> self, QPointer<Session> session) -> QCoro::Task<void> {
        const SignInResult<void> result = co_await session->deleteAccount();
        // On success the window's content, this model with it, may already be gone.
        if (self && !result)
            self->setDeleteProblem(QString::fromStdString(result.error().errorDescription()));
    }(this, session_);
}

} // namespace quilm
