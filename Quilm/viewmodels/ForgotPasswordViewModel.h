#pragma once

// The password reset sheet: ask for a code by e-mail, then send the code with a new password.
// Each presentation starts afresh with open(); a request of an earlier presentation still runs
// to its end but no longer changes what the sheet shows.

#include "viewmodels/SessionFormModel.h"

#include <QString>

namespace quilm {

// The base is named in full: the QML type registrar does not look it up in the namespace.
class ForgotPasswordViewModel : public quilm::SessionFormModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    Q_PROPERTY(QString message READ message NOTIFY stepChanged)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY stepChanged)
    // Empty at the e-mail step.
    Q_PROPERTY(QString footnote READ footnote NOTIFY stepChanged)

public:
    enum Step { EmailStep, CodeStep };
    Q_ENUM(Step)

    explicit ForgotPasswordViewModel(QObject* parent = nullptr);

    Step step() const { return step_; }
    QString email() const { return email_; }
    void setEmail(const QString& email);
    QString code() const { return code_; }
    void setCode(const QString& code);
    QString password() const { return password_; }
    void setPassword(const QString& password);
    bool working() const { return working_; }
    bool canSubmit() const;
    QString message() const;
    QString buttonTitle() const;
    QString footnote() const;

    // A fresh presentation: the e-mail step with this e-mail, empty code and password.
    Q_INVOKABLE void open(const QString& email);
    Q_INVOKABLE void submit();

signals:
    void stepChanged();
    void emailChanged();
    void codeChanged();
    void passwordChanged();
    void workingChanged();
    void canSubmitChanged();
    // The new password is saved; also sent by a request that outlived its presentation.
    void passwordSaved();
    // The presentation that saved the password should close.
    void dismissRequested();

private:
    static QCoro::Task<> run(QPointer<ForgotPasswordViewModel> self, QPointer<Session> session,
                             int presentation, Step step, std::string first, std::string second);
    template <class T>
    void change(T& field, const T& value, void (ForgotPasswordViewModel::*signal)());
    void setStep(Step step);
    void setWorking(bool working);

    int presentation_ = 0;
    Step step_ = EmailStep;
    QString email_;
    QString code_;
    QString password_;
    bool working_ = false;
};

} // namespace quilm
