#pragma once

// The devices sheet: the account's signed-in devices and API tokens as the server lists them,
// each but this device's with a button that revokes it and reloads the list. Each opening starts
// afresh with open(); requests of an earlier opening run to their end without changing it.

#include "viewmodels/SessionFormModel.h"

#include "API/DeviceToken.h"

#include <QLocale>
#include <QVariantList>

#include <optional>
#include <vector>

namespace quilm {

// The base is named in full: the QML type registrar does not look it up in the namespace.
class DevicesViewModel : public quilm::SessionFormModel {
    Q_OBJECT
    QML_ELEMENT
    // Rows of the "Devices" section (session tokens) and the "API tokens" section, each a map
    // {id, name, lastUsed, current}; an empty list hides its section.
    Q_PROPERTY(QVariantList devices READ devices NOTIFY tokensChanged)
    Q_PROPERTY(QVariantList apiTokens READ apiTokens NOTIFY tokensChanged)
    // A list has arrived since the sheet opened.
    Q_PROPERTY(bool loaded READ loaded NOTIFY tokensChanged)
    // The spinner: until the first load ends one way or the other.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit DevicesViewModel(QObject* parent = nullptr);

    QVariantList devices() const { return rows(DeviceToken::Kind::session); }
    QVariantList apiTokens() const { return rows(DeviceToken::Kind::api); }
    bool loaded() const { return tokens_.has_value(); }
    bool busy() const { return !tokens_ && !hasProblem(); }

    // The name as the row shows it, and the line under it.
    static QString displayName(const DeviceToken& token);
    static QString lastUsedText(const DeviceToken& token, const QLocale& locale = QLocale());
    // The locale's abbreviated date without a time of day, e.g. "Dec 15, 2026" in US English.
    static QString abbreviatedDate(QDate date, const QLocale& locale = QLocale());

    // Opens afresh: no list, the spinner, one load.
    Q_INVOKABLE void open();
    Q_INVOKABLE void load();
    Q_INVOKABLE void revoke(const QString& id);

signals:
    void tokensChanged();
    void busyChanged();

private:
    static QCoro::Task<> loadTask(QPointer<DevicesViewModel> self, QPointer<Session> session,
                                  int opening);
    static QCoro::Task<> revokeTask(QPointer<DevicesViewModel> self, QPointer<Session> session,
                                    int opening, DeviceToken token);
    QVariantList rows(DeviceToken::Kind kind) const;
    void setTokens(std::optional<std::vector<DeviceToken>> tokens);

    int opening_ = 0;
    std::optional<std::vector<DeviceToken>> tokens_;
};

} // namespace quilm
