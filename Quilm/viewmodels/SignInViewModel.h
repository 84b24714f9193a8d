#pragma once

// The sign-in form's state and rules. One form signs in and creates accounts: when the server
// knows no account for the e-mail, the form turns into its create-account mode instead of
// showing an error. QML draws it and calls submit() and the links.

#include "viewmodels/SeedButtonModel.h"
#include "viewmodels/SessionFormModel.h"

#include <QString>

#include <optional>

namespace quilm {

// The base is named in full: the QML type registrar does not look it up in the namespace.
class SignInViewModel : public quilm::SessionFormModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool createMode READ createMode NOTIFY modeChanged)
    // The normalised e-mail the server knew no account for; empty in sign-in mode.
    Q_PROPERTY(QString unknownEmail READ unknownEmail NOTIFY modeChanged)
    Q_PROPERTY(QString noAccountText READ noAccountText NOTIFY modeChanged)
    Q_PROPERTY(QString title READ title NOTIFY modeChanged)
    Q_PROPERTY(QString passwordPlaceholder READ passwordPlaceholder NOTIFY modeChanged)
    Q_PROPERTY(quilm::SeedButtonModel::Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    // The seed of the button's flower: the e-mail in lower case.
    Q_PROPERTY(qint64 flowerSeed READ flowerSeed NOTIFY emailChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY noticeChanged)
    // True while the password reset sheet should show.
    Q_PROPERTY(bool resetting READ resetting WRITE setResetting NOTIFY resettingChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    enum Field { EmailField, PasswordField };
    Q_ENUM(Field)

    static constexpr int bloomMilliseconds = 420;

    explicit SignInViewModel(QObject* parent = nullptr);

    QString email() const { return email_; }
    void setEmail(const QString& email);
    QString password() const { return password_; }
    void setPassword(const QString& password);
    bool createMode() const { return unknownEmail_.has_value(); }
    QString unknownEmail() const { return unknownEmail_.value_or(QString()); }
    QString noAccountText() const;
    QString title() const;
    QString passwordPlaceholder() const;
    SeedButtonModel::Phase phase() const { return phase_; }
    bool canSubmit() const;
    qint64 flowerSeed() const;
    QString notice() const { return notice_.value_or(QString()); }
    bool hasNotice() const { return notice_.has_value(); }
    bool resetting() const { return resetting_; }
    void setResetting(bool on);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

    // The button, Return in the password field and the window's default action.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void useDifferentEmail();
    // The reset sheet saved a new password.
    Q_INVOKABLE void passwordSaved();
    // Return in the e-mail field.
    Q_INVOKABLE void emailReturnPressed();

signals:
    void emailChanged();
    void passwordChanged();
    void modeChanged();
    void phaseChanged();
    void canSubmitChanged();
    void noticeChanged();
    void resettingChanged();
    void reduceMotionChanged();
    // The view moves the keyboard focus.
    void focusRequested(quilm::SignInViewModel::Field field);

private:
    static QCoro::Task<> enter(QPointer<SignInViewModel> self, QPointer<Session> session,
                               std::string email, std::string password, bool create);
    void setPhase(SeedButtonModel::Phase phase);
    void setUnknownEmail(std::optional<QString> email);
    void emailEdited();

    QString email_;
    QString password_;
    std::optional<QString> unknownEmail_;
    SeedButtonModel::Phase phase_ = SeedButtonModel::Rest;
    std::optional<QString> notice_;
    bool resetting_ = false;
    bool reduceMotion_ = false;
};

} // namespace quilm
