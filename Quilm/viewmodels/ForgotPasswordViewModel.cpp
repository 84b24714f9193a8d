/*
 * Runs the two-step password reset. open() starts a presentation at the e-mail step. submit()
 * hands either the e-mail or the code and new password to the Session in a coroutine, whose result
 * moves the sheet to the code step, shows an error, or asks it to close. Each open() bumps
 * presentation_, and each request carries a copy of it. A request that ends after a later open()
 * only emits passwordSaved and leaves the shown state alone. Every setter goes through change(),
 * which also announces canSubmit.
 */
#include "viewmodels/ForgotPasswordViewModel.h"

#include "viewmodels/SignInText.h"

namespace quilm {

ForgotPasswordViewModel::ForgotPasswordViewModel(QObject* parent) : SessionFormModel(parent) {}

// Assigns and emits only on a real change. It then also emits canSubmitChanged, because canSubmit
// reads every field changed this way; the field's own signal is passed as a member-function
// pointer.
template <class T>
void ForgotPasswordViewModel::change(T& field, const T& value,
                                     void (ForgotPasswordViewModel::*signal)()) {
    if (field == value)
        return;
    field = value;
    emit(this->*signal)();
    emit canSubmitChanged();
}

void ForgotPasswordViewModel::setEmail(const QString& email) {
    change(email_, email, &ForgotPasswordViewModel::emailChanged);
}
void ForgotPasswordViewModel::setCode(const QString& code) {
    change(code_, code, &ForgotPasswordViewModel::codeChanged);
}
void ForgotPasswordViewModel::setPassword(const QString& password) {
    change(password_, password, &ForgotPasswordViewModel::passwordChanged);
}
void ForgotPasswordViewModel::setStep(Step step) {
    change(step_, step, &ForgotPasswordViewModel::stepChanged);
}
void ForgotPasswordViewModel::setWorking(bool working) {
    change(working_, working, &ForgotPasswordViewModel::workingChanged);
}

// Nothing is trimmed for these tests; the server judges the rest.
bool ForgotPasswordViewModel::canSubmit() const {
    if (working_)
        return false;
    if (step_ == EmailStep)
        return !email_.isEmpty();
    // At the code step the e-mail is not looked at again; a non-empty code and a password that
    // passes isLongEnoughPassword are enough.
    return !code_.isEmpty() && isLongEnoughPassword(password_);
}

QString ForgotPasswordViewModel::message() const {
    return step_ == EmailStep
               ? tr("Enter your email and we will send you a code.")
               : tr("If that email has an account, a code is on its way. It works for 30 "
                    "minutes.");
}

QString ForgotPasswordViewModel::buttonTitle() const {
    return step_ == EmailStep ? tr("Email me a code") : tr("Save password");
}

QString ForgotPasswordViewModel::footnote() const {
    return step_ == EmailStep ? QString() : tr("Saving a new password signs every device out.");
}

void ForgotPasswordViewModel::open(const QString& email) {
    // Bumping the counter before resetting the fields makes any request still running from an
    // earlier presentation stale.
    ++presentation_;
    setStep(EmailStep);
    setEmail(email);
    setCode(QString());
    setPassword(QString());
    setProblem(std::nullopt);
    // working is cleared even while an earlier request runs, since that request will no longer
    // touch this presentation.
    setWorking(false);
}

void ForgotPasswordViewModel::submit() {
    // Without a session, submit does nothing and working stays false.
    if (!canSubmit() || !session())
        return;
    // working makes canSubmit false, so a second submit during this request returns at the guard
    // above.
    setWorking(true);
    setProblem(std::nullopt);
    // The fields are copied into std::string arguments here, so edits made while the request runs
    // do not change what is sent.
    if (step_ == EmailStep)
        (void)run(this, session(), presentation_, step_, email_.toStdString(), {});
    else
        (void)run(this, session(), presentation_, step_, code_.toStdString(),
                  password_.toStdString());
}

QCoro::Task<> ForgotPasswordViewModel::run(QPointer<ForgotPasswordViewModel> self,
                                           QPointer<Session> session, int presentation, Step step,
                                           std::string first, std::string second) {
    // Two statements: g++ 12 destroys a co_await result twice inside a conditional expression.
    SignInResult<void> result;
    if (step == EmailStep)
        result = co_await session->forgotPassword(std::move(first));
    else
        result = co_await session->resetPassword(std::move(first), std::move(second));
    // self is a QPointer, so a view model destroyed during the request ends the coroutine here.
    if (!self)
        co_return;
    // A request is current only when no open() has happened since submit copied presentation_.
    const bool current = presentation == self->presentation_;
    if (result && step == CodeStep) {
        // The form shows its notice even when this sheet was closed meanwhile.
        emit self->passwordSaved();
        // self is checked again because a handler of passwordSaved may have destroyed the view
        // model; a stale reset emits passwordSaved but not dismissRequested.
        if (self && current)
            emit self->dismissRequested();
    }
    if (!self || !current)
        co_return;
    // A failure at either step is shown through the base class; a successful e-mail step moves on
    // to the code step, and a successful code step leaves step as it is.
    if (!result)
        self->showError(result.error());
    else if (step == EmailStep)
        self->setStep(CodeStep);
    // Reached only by a current request, so working stays on until the server answers that
    // request, success or failure.
    self->setWorking(false);
}

} // namespace quilm
