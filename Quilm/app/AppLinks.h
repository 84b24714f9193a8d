#pragma once

// The links to the maker's pages and the version label. QML: the singleton AppLinks, e.g.
// `onClicked: AppLinks.open(AppLinks.support)`, `text: AppLinks.versionLabel`.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quilm {

QUrl supportURL();
QUrl privacyURL();
QUrl termsURL();

// "Quilm 0.1.0 (12)": the app's version and build number; "?" for either when it is not known.
QString appVersionLabel();
QString appVersionLabel(const std::optional<QString>& shortVersion,
                        const std::optional<QString>& buildVersion);

class AppLinks final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl support READ support CONSTANT)
    Q_PROPERTY(QUrl privacy READ privacy CONSTANT)
    Q_PROPERTY(QUrl terms READ terms CONSTANT)
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)

public:
    explicit AppLinks(QObject* parent = nullptr) : QObject(parent) {}

    QUrl support() const { return supportURL(); }
    QUrl privacy() const { return privacyURL(); }
    QUrl terms() const { return termsURL(); }
    QString versionLabel() const { return appVersionLabel(); }

    // Opens the address in the default browser.
    Q_INVOKABLE void open(const QUrl& url) const;
};

} // namespace quilm
