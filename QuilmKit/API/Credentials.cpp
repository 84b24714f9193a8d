/*
 * Derives a file-name-safe key for an account's local snapshot, and reads and writes the saved
 * credentials as JSON under the keys "baseURL", "token" and "accountID". cacheName walks the
 * joined host, port and account id one user-perceived character at a time with
 * QTextBoundaryFinder, and keepsCharacter decides each one.
 */
#include "API/Credentials.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace quilm {

namespace {

// A user-perceived character is kept when it starts with a letter or a number (so a letter with
// combining marks stays whole), or when it is exactly "-" or ".".
bool keepsCharacter(QStringView grapheme) {
    // Kept exactly, so the "-" separators and the dots of a host survive.
    if (grapheme == u"-" || grapheme == u".")
        return true;
    const char32_t first = grapheme.toUcs4().value(0);
    return QChar::isLetter(first) || QChar::isNumber(first);
}

} // namespace

std::string Credentials::cacheName() const {
    if (!accountID)
        return "default";

    // Host "localhost", port 8443 and account "u:1" give raw "localhost-8443-u:1", which becomes
    // "localhost-8443-u_1". An empty host becomes "server", and an unset port (-1) adds nothing.
    QString raw = baseURL.host(QUrl::FullyEncoded);
    if (raw.isEmpty())
        raw = QStringLiteral("server");
    if (baseURL.port() != -1)
        raw += u'-' + QString::number(baseURL.port());
    raw += u'-' + QString::fromStdString(*accountID);

    QString name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, raw);
    qsizetype start = 0;
    // Each grapheme becomes a single "_" when refused, so a character of several code units is
    // still one "_".
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView grapheme = QStringView(raw).mid(start, end - start);
        if (keepsCharacter(grapheme))
            name += grapheme;
        else
            name += u'_';
        start = end;
    }
    return name.toStdString();
}

Credentials JSONCodec<Credentials>::read(const JSONIn& in) {
    in.requireObject();
    Credentials credentials;
    const std::string address = in.required<std::string>("baseURL");
    credentials.baseURL = QUrl(QString::fromStdString(address), QUrl::StrictMode);
    // An empty address is refused, as is any text QUrl reports invalid in StrictMode.
    if (address.empty() || !credentials.baseURL.isValid())
        in.member("baseURL")->fail("not a URL");
    credentials.token = in.required<std::string>("token");
    credentials.accountID = in.optional<std::string>("accountID");
    return credentials;
}

void JSONCodec<Credentials>::write(JSONWriter& out, const Credentials& value) {
    out.beginObject();
    out.key("baseURL").value(value.baseURL.toString(QUrl::FullyEncoded).toStdString());
    out.key("token").value(value.token);
    if (value.accountID)
        out.key("accountID").value(*value.accountID);
    out.endObject();
}

} // namespace quilm
