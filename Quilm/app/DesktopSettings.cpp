/*
 * Tracks two desktop preferences through the portal's Settings interface. The constructor
 * subscribes to SettingChanged, then asks for each value with ReadOne, falling back to Read.
 * Replies and change signals both go to apply(), which turns the raw value into known-true,
 * known-false or unknown and emits changed() only when a stored value moves. On a bus that is not
 * connected nothing is asked, and both stay unknown.
 */
#include "app/DesktopSettings.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace quilm {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// Older portals answer Read with the value wrapped in one more variant.
QVariant unwrap(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopSettings::DesktopSettings(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected())
        return;
    // QtDBus finds the slot's argument types by name, which only a registered type has.
    qRegisterMetaType<QDBusVariant>();
    // Subscribing before the reads means a change made while they are pending is not missed.
    bus_.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(appearanceGroup, colorSchemeKey, true);
    read(interfaceGroup, animationsKey, true);
}

void DesktopSettings::read(const QString& group, const QString& key, bool readOne) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, interface, readOne ? QStringLiteral("ReadOne") : QStringLiteral("Read"));
    call << group << key;
    // The watcher is a child of this object, so a reply still pending when the object is destroyed
    // goes with it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, group, key, readOne](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                if (reply.isError()) {
                    // ReadOne came with version 2 of the interface.
                    if (readOne && reply.error().type() == QDBusError::UnknownMethod)
                        read(group, key, false);
                    return;
                }
                // Read's reply may carry the value wrapped in another variant; apply() unwraps it.
                apply(group, key, reply.value().variant());
            });
}

void DesktopSettings::onSettingChanged(const QString& group, const QString& key,
                                       const QDBusVariant& value) {
    apply(group, key, value.variant());
}

void DesktopSettings::apply(const QString& group, const QString& key, const QVariant& value) {
    const QVariant plain = unwrap(value);
    // A group or key not listed below leaves target null, and nothing changes.
    std::optional<bool>* target = nullptr;
    std::optional<bool> next;
    if (group == appearanceGroup && key == colorSchemeKey) {
        // 0 no preference, 1 dark, 2 light.
        target = &prefersDark_;
        const uint scheme = plain.toUInt();
        // Any other number, such as 0, or a value toUInt cannot read (which gives 0), makes the
        // preference unknown.
        if (scheme == 1 || scheme == 2)
            next = scheme == 1;
    } else if (group == interfaceGroup && key == animationsKey) {
        target = &animationsEnabled_;
        // Only a real bool counts; a value of any other type makes the preference unknown.
        if (plain.metaType() == QMetaType::fromType<bool>())
            next = plain.toBool();
    }
    // Comparing the optionals means unknown to unknown, or the same value again, emits nothing.
    if (!target || *target == next)
        return;
    *target = next;
    emit changed();
}

} // namespace quilm
