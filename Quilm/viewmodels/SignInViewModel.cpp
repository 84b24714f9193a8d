/*
 * Holds the sign-in form's fields and drives one submission at a time through the phases Rest,
 * Working and Bloomed. submit validates, clears the problem and starts the enter coroutine, which
 * reports back through self: it switches to create mode on an unknown account, shows an error, or
 * holds the bloom before persisting the credentials. Editing the e-mail away from the unknown one
 * leaves create mode again.
 */
#include "viewmodels/SignInViewModel.h"

#include "viewmodels/SignInText.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace quilm {

SignInViewModel::SignInViewModel(QObject* parent) : SessionFormModel(parent) {}

void SignInViewModel::setEmail(const QString& email) {
    if (email == email_)
        return;
    email_ = email;
    emit emailChanged();
    // canSubmit depends on both fields, so each edit announces it.
    emit canSubmitChanged();
    emailEdited();
}

void SignInViewModel::setPassword(const QString& password) {
    if (password == password_)
        return;
    password_ = password;
    emit passwordChanged();
    emit canSubmitChanged();
}

QString SignInViewModel::noAccountText() const {
    return tr("No account for %1 yet.").arg(unknownEmail());
}

QString SignInViewModel::title() const {
    return createMode() ? tr("Create account") : tr("Continue");
}

QString SignInViewModel::passwordPlaceholder() const {
    return createMode() ? tr("Password, at least 8 characters") : tr("Password");
}

// Tested as typed: an e-mail of spaces enables the button and the server decides.
bool SignInViewModel::canSubmit() const {
    return phase_ == SeedButtonModel::Rest && !email_.isEmpty() && !password_.isEmpty();
}

qint64 SignInViewModel::flowerSeed() const {
    return Flower::seed(email_.toLower().toStdString());
}

void SignInViewModel::setResetting(bool on) {
    if (on == resetting_)
        return;
    resetting_ = on;
    emit resettingChanged();
}

void SignInViewModel::setReduceMotion(bool on) {
    if (on == reduceMotion_)
        return;
    reduceMotion_ = on;
    emit reduceMotionChanged();
}

void SignInViewModel::setPhase(SeedButtonModel::Phase phase) {
    if (phase == phase_)
        return;
    phase_ = phase;
    emit phaseChanged();
    emit canSubmitChanged();
}

void SignInViewModel::setUnknownEmail(std::optional<QString> email) {
    if (email == unknownEmail_)
        return;
    unknownEmail_ = std::move(email);
    // One signal covers createMode, unknownEmail, noAccountText, title and the placeholder.
    emit modeChanged();
}

void SignInViewModel::emailEdited() {
    if (unknownEmail_ && *unknownEmail_ != normalisedEmail(email_))
        setUnknownEmail(std::nullopt);
}

void SignInViewModel::submit() {
    if (!canSubmit() || !session())
        return;
    // Only create mode checks the length; signing in sends any non-empty password to the server.
    if (createMode() && !isLongEnoughPassword(password_)) {
        setProblem(tr("Use at least 8 characters for the password."));
        return;
    }
    setPhase(SeedButtonModel::Working);
    setProblem(std::nullopt);
    // Runs on by itself; the pointers tell it when the form or the session has gone.
    (void)enter(this, session(), email_.toStdString(), password_.toStdString(), createMode());
}

QCoro::Task<> SignInViewModel::enter(QPointer<SignInViewModel> self, QPointer<Session> session,
                                     std::string email, std::string password, bool create) {
    SignInResult<Credentials> entered =
        co_await session->enter(std::move(email), std::move(password), create);
    // The form may be gone after the await, so self is checked before every use.
    if (!self)
        co_return;
    if (!entered) {
        // An unknown account is not an error: the form switches to create mode for the normalised
        // e-mail and the problem line stays empty.
        if (entered.error().kind() == SignInError::Kind::noAccount)
            self->setUnknownEmail(normalisedEmail(self->email_));
        else
            self->showError(entered.error());
        self->setPhase(SeedButtonModel::Rest);
        co_return;
    }
    self->setPhase(SeedButtonModel::Bloomed);
    // Bloomed is held for bloomMilliseconds (420) unless motion is reduced, before the credentials
    // are persisted.
    if (!self->reduceMotion_)
        co_await QCoro::sleepFor(std::chrono::milliseconds(bloomMilliseconds));
    if (!session)
        co_return;
    SignInResult<void> saved = session->persist(*entered);
    if (!self)
        co_return;
    if (!saved)
        self->showError(saved.error());
    // Reached after persisting, whether or not it succeeded.
    self->setPhase(SeedButtonModel::Rest);
}

void SignInViewModel::useDifferentEmail() {
    setEmail(QString());
    setUnknownEmail(std::nullopt);
    setProblem(std::nullopt);
    emit focusRequested(EmailField);
}

void SignInViewModel::passwordSaved() {
    setPassword(QString());
    setProblem(std::nullopt);
    // The notice is set only once; later saves keep it and emit nothing.
    if (notice_)
        return;
    notice_ = tr("Password saved. Sign in with your new password.");
    emit noticeChanged();
}

void SignInViewModel::emailReturnPressed() {
    emit focusRequested(PasswordField);
}

} // namespace quilm
