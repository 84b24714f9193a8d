/*
 * Setters for the form's session and problem line; each emits its signal only on a real change.
 */
#include "viewmodels/SessionFormModel.h"

namespace quilm {

void SessionFormModel::setSession(Session* session) {
    if (session == session_)
        return;
    session_ = session;
    emit sessionChanged();
}

void SessionFormModel::setProblem(std::optional<QString> problem) {
    // Comparing optionals keeps clearing to none distinct from setting an empty sentence.
    if (problem == problem_)
        return;
    problem_ = std::move(problem);
    emit problemChanged();
}

void SessionFormModel::showError(const SignInError& error) {
    setProblem(QString::fromStdString(error.errorDescription()));
}

} // namespace quilm
