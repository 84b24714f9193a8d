/*
 * Lists the account's device tokens as QML rows and loads and revokes them through the session's
 * coroutines. open() bumps the opening_ counter, clears the rows and the problem, then loads. Each
 * task keeps the counter it started with and drops its result if the view has been reopened or
 * destroyed since. A revoke always reloads the list afterwards, whether it succeeded or failed.
 * busyChanged is emitted on every problem change and whenever setTokens flips busy().
 */
#include "viewmodels/DevicesViewModel.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariantMap>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace quilm {

DevicesViewModel::DevicesViewModel(QObject* parent) : SessionFormModel(parent) {
    // Every problem change is passed on as busyChanged, so QML reads busy again.
    connect(this, &SessionFormModel::problemChanged, this, &DevicesViewModel::busyChanged);
}

QString DevicesViewModel::displayName(const DeviceToken& token) {
    const QString name = QString::fromStdString(token.name);
    return token.current ? name + tr(" · this device") : name;
}

// Qt has no abbreviated date style; ICU holds each locale's pattern for a year, an abbreviated
// month and a day: "Dec 15, 2026" in US English, "15. Dez. 2026" in German, "2026年12月15日" in
// Japanese. The day is formatted at noon UTC in UTC, so no zone moves it.
QString DevicesViewModel::abbreviatedDate(QDate date, const QLocale& locale) {
    // Never seen with Debian's ICU data, but a date must show.
    const auto fallback = [&] { return locale.toString(date, QLocale::ShortFormat); };
    // ICU calls do nothing once status holds a failure, so one check after making the generator
    // and one after formatting cover every step in between.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale =
        icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status))
        return fallback();
    const icu::UnicodeString pattern =
        patterns->getBestPattern(icu::UnicodeString::fromUTF8("yMMMd"), status);
    icu::SimpleDateFormat format(pattern, icuLocale, status);
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8("UTC")));
    const double noon =
        static_cast<double>(QDateTime(date, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    icu::UnicodeString text;
    format.format(noon, text, status);
    if (U_FAILURE(status))
        return fallback();
    // UnicodeString holds UTF-16 code units like QString, so the buffer is copied across as it is.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString DevicesViewModel::lastUsedText(const DeviceToken& token, const QLocale& locale) {
    const std::optional<QDateTime> used = token.lastUsed();
    if (!used)
        return tr("Never used");
    // The instant is moved to the device's zone before its date is taken, so a late-evening use
    // shows that evening's day.
    return tr("Used %1").arg(abbreviatedDate(used->toLocalTime().date(), locale));
}

// Rows of one kind, in the order the session gave them; the list is empty before the first load
// and after open() clears it.
QVariantList DevicesViewModel::rows(DeviceToken::Kind kind) const {
    QVariantList rows;
    if (!tokens_)
        return rows;
    for (const DeviceToken& token : *tokens_) {
        if (token.kind != kind)
            continue;
        rows.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(token.id)},
                                {QStringLiteral("name"), displayName(token)},
                                {QStringLiteral("lastUsed"), lastUsedText(token)},
                                {QStringLiteral("current"), token.current}});
    }
    return rows;
}

void DevicesViewModel::setTokens(std::optional<std::vector<DeviceToken>> tokens) {
    // busy() is read before and after, so busyChanged fires only when the new tokens change its
    // value.
    const bool wasBusy = busy();
    tokens_ = std::move(tokens);
    emit tokensChanged();
    if (busy() != wasBusy)
        emit busyChanged();
}

void DevicesViewModel::open() {
    // Outdates any load or revoke still running from an earlier opening.
    ++opening_;
    setTokens(std::nullopt);
    setProblem(std::nullopt);
    load();
}

void DevicesViewModel::load() {
    if (session())
        (void)loadTask(this, session(), opening_);
}

void DevicesViewModel::revoke(const QString& id) {
    if (!session() || !tokens_)
        return;
    for (const DeviceToken& token : *tokens_) {
        // Only the first token with that id is revoked; an unknown id does nothing.
        if (QString::fromStdString(token.id) == id) {
            (void)revokeTask(this, session(), opening_, token);
            return;
        }
    }
}

// A failure keeps the rows that were there: a failed reload shows its problem above them.
QCoro::Task<> DevicesViewModel::loadTask(QPointer<DevicesViewModel> self, QPointer<Session> session,
                                         int opening) {
    SignInResult<std::vector<DeviceToken>> tokens = co_await session->tokens();
    // Drops a result that belongs to an earlier opening or arrives after the model was destroyed.
    if (!self || opening != self->opening_)
        co_return;
    if (!tokens) {
        self->showError(tokens.error());
        co_return;
    }
    self->setTokens(std::move(*tokens));
    self->setProblem(std::nullopt);
}

QCoro::Task<> DevicesViewModel::revokeTask(QPointer<DevicesViewModel> self,
                                           QPointer<Session> session, int opening,
                                           DeviceToken token) {
    SignInResult<void> revoked = co_await session->revokeToken(std::move(token));
    // The session is checked here as well, because the reload below calls through it.
    if (!self || opening != self->opening_ || !session)
        co_return;
    if (!revoked)
        self->showError(revoked.error());
    // Reloads whether or not the revoke succeeded; if the reload succeeds, it clears the problem
    // again, including a revoke failure.
    co_await loadTask(self, session, opening);
}

} // namespace quilm
