#include "app/AppFont.h"

#include <QFile>
#include <QFontDatabase>
#include <QResource>
#include <QTextLayout>

#include <charconv>
#include <cmath>

namespace quilm {

namespace {

QHash<QString, QFont>& cache() {
    static QHash<QString, QFont> fonts;
    return fonts;
}

QString doubleText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

double wghtValue(AppFontWeight weight) {
    switch (weight) {
    case AppFontWeight::regular:
        return 450;
    case AppFontWeight::medium:
        return 550;
    case AppFontWeight::bold:
        return 700;
    case AppFontWeight::heavy:
        return 800;
    }
    return 450;
}

QString fontCacheKey(double size, AppFontWeight weight) {
    return doubleText(size) + u'-' + doubleText(wghtValue(weight));
}

namespace {

QFont makeAppFont(double size, AppFontWeight weight) {
    QFont font(QStringLiteral("Pelm Variable"));
    // Sizes are device-independent pixels. QFont takes whole pixels; the few half sizes would
    // otherwise need the screen's DPI to go through points.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    // Each weight has a static cut of exactly that weight under a style name of its own, so
    // matching by weight lands on it. No style name is set: a view that changes the weight of
    // an inherited font must still get the matching cut.
    font.setWeight(static_cast<QFont::Weight>(static_cast<int>(wghtValue(weight))));
    return font;
}

} // namespace

QFont appFont(double size, AppFontWeight weight) {
    const QString key = fontCacheKey(size, weight);
    auto found = cache().constFind(key);
    if (found != cache().constEnd())
        return *found;
    const QFont font = makeAppFont(size, weight);
    cache().insert(key, font);
    return font;
}

const QHash<QString, QFont>& fontCache() {
    return cache();
}

void registerFonts() {
    static constexpr const char* files[] = {
        ":/Quilm/fonts/PelmVariable.ttf",     ":/Quilm/fonts/PelmVariable-450.ttf",
        ":/Quilm/fonts/PelmVariable-550.ttf", ":/Quilm/fonts/PelmVariable-700.ttf",
        ":/Quilm/fonts/PelmVariable-800.ttf",
    };
    // A file that is missing or cannot be registered leaves the family to a substitute. Each is
    // registered by its bytes: the faces made from it later, one per thread that draws text,
    // share them instead of reading the resource again. Font files shrink too little for the
    // resource compiler to compress them: their bytes are used where they lie in the binary.
    [[maybe_unused]] static const bool registered = [] {
        for (const char* file : files) {
            const QResource resource(QString::fromLatin1(file));
            if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
                QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                    reinterpret_cast<const char*>(resource.data()), resource.size()));
                continue;
            }
            QFile font(QString::fromLatin1(file));
            if (font.open(QIODevice::ReadOnly))
                QFontDatabase::addApplicationFontFromData(font.readAll());
        }
        return true;
    }();
}

void prepareFonts(std::span<const std::pair<double, AppFontWeight>> fonts) {
    for (const auto& [size, weight] : fonts) {
        QTextLayout layout(QStringLiteral("Inbox Today Upcoming 0123456789"),
                           makeAppFont(size, weight));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    }
}

} // namespace quilm
