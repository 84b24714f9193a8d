/*
 * Builds the three page addresses from the site address fixed at build time, and the version label
 * from the built-in version and build number; the QML singleton reads them and opens a page in the
 * default browser.
 */
#include "app/AppLinks.h"

#include <QDesktopServices>

namespace quilm {

namespace {

QUrl sitePage(const char* path) {
    QString site = QStringLiteral(QUILM_SITE_ADDRESS);
    // Every trailing slash is dropped, so a site ending in "/" or "//" joins "/support" with
    // exactly one slash.
    while (site.endsWith(u'/'))
        site.chop(1);
    return QUrl(site + QLatin1String(path));
}

std::optional<QString> builtIn(const char* value) {
    // The build writes "?" for a setting it was not given.
    const QString text = QString::fromUtf8(value);
    // An empty value counts as unknown too, and shows as "?" in the label.
    if (text.isEmpty() || text == u"?")
        return std::nullopt;
    return text;
}

} // namespace

QUrl supportURL() {
    // Built on the first call and kept for the rest of the process.
    static const QUrl url = sitePage("/support");
    return url;
}

QUrl privacyURL() {
    static const QUrl url = sitePage("/privacy");
    return url;
}

QUrl termsURL() {
    static const QUrl url = sitePage("/terms");
    return url;
}

QString appVersionLabel() {
    return appVersionLabel(builtIn(QUILM_VERSION), builtIn(QUILM_BUILD_NUMBER));
}

QString appVersionLabel(const std::optional<QString>& shortVersion,
                        const std::optional<QString>& buildVersion) {
    return QStringLiteral("Quilm %1 (%2)")
        .arg(shortVersion.value_or(QStringLiteral("?")),
             buildVersion.value_or(QStringLiteral("?")));
}

void AppLinks::open(const QUrl& url) const {
    QDesktopServices::openUrl(url);
}

} // namespace quilm
