#pragma once

// The desktop's appearance and animation preferences, read from the XDG desktop portal
// (org.freedesktop.portal.Settings) and followed while the app runs. Every call is asynchronous:
// a missing or slow portal never holds up the start, it only leaves the preferences unknown.

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <functional>
#include <optional>

class QDBusPendingCallWatcher;

namespace quilm {

class DesktopSettings final : public QObject {
    Q_OBJECT

public:
    explicit DesktopSettings(QDBusConnection bus, QObject* parent = nullptr);

    // True for a dark colour-scheme preference, false for light; nothing when the desktop has
    // none or there is no portal.
    std::optional<bool> prefersDark() const { return prefersDark_; }
    // Whether the desktop animates; nothing when unknown.
    std::optional<bool> animationsEnabled() const { return animationsEnabled_; }

signals:
    void changed();

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& group, const QString& key, bool readOne);
    void apply(const QString& group, const QString& key, const QVariant& value);

    QDBusConnection bus_;
    std::optional<bool> prefersDark_;
    std::optional<bool> animationsEnabled_;
};

} // namespace quilm
