#include "app/Symbols.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <memory>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcSymbols, "app.quilm.app.symbols")

namespace quilm {

namespace {

// Symbol name -> icon file (lucide, ISC licence). "-fill" files are our filled cuts of the
// lucide outline of the same name.
const QHash<QString, QString>& table() {
    static const QHash<QString, QString> symbols = {
        // Lists of the sidebar and their headers.
        {QStringLiteral("tray.fill"), QStringLiteral("inbox-fill")},
        {QStringLiteral("sun.max.fill"), QStringLiteral("sun-fill")},
        {QStringLiteral("calendar"), QStringLiteral("calendar")},
        {QStringLiteral("square.stack.fill"), QStringLiteral("layers-fill")},
        {QStringLiteral("moon.zzz.fill"), QStringLiteral("moon-fill")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("badge-check-fill")},
        {QStringLiteral("trash.fill"), QStringLiteral("trash-2-fill")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("checklist"), QStringLiteral("list-checks")},
        // Areas, projects, tags.
        {QStringLiteral("square.grid.2x2"), QStringLiteral("layout-grid")},
        {QStringLiteral("circle.dashed"), QStringLiteral("circle-dashed")},
        {QStringLiteral("tag"), QStringLiteral("tag")},
        {QStringLiteral("tag.fill"), QStringLiteral("tag-fill")},
        // Menus and buttons.
        {QStringLiteral("plus"), QStringLiteral("plus")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("circle-plus-fill")},
        {QStringLiteral("ellipsis"), QStringLiteral("ellipsis")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("circle-ellipsis")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("refresh-cw")},
        {QStringLiteral("laptopcomputer.and.iphone"), QStringLiteral("monitor-smartphone")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("log-out")},
        {QStringLiteral("person.crop.circle.badge.xmark"), QStringLiteral("user-round-x")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("circle-help")},
        {QStringLiteral("hand.raised"), QStringLiteral("hand")},
        {QStringLiteral("doc.text"), QStringLiteral("file-text")},
        {QStringLiteral("text.line.first.and.arrowtriangle.forward"),
         QStringLiteral("list-indent-increase")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("circle-check")},
        {QStringLiteral("xmark.circle"), QStringLiteral("circle-x")},
        {QStringLiteral("trash"), QStringLiteral("trash-2")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("undo-2")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("xmark"), QStringLiteral("x")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right")},
        // Sync status.
        {QStringLiteral("wifi.slash"), QStringLiteral("wifi-off")},
        {QStringLiteral("lock.slash"), QStringLiteral("lock-open")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("triangle-alert")},
        // Task rows: badges and the checkbox.
        {QStringLiteral("flag"), QStringLiteral("flag")},
        {QStringLiteral("flag.fill"), QStringLiteral("flag-fill")},
        {QStringLiteral("text.alignleft"), QStringLiteral("text-align-start")},
        {QStringLiteral("circle"), QStringLiteral("circle")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("circle-check-fill")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("circle-x-fill")},
    };
    return symbols;
}

// A symbol's SVG parsed once: what is drawn, and what is then cut out of it (a filled symbol's
// inner strokes, the group with id "cut"), so the background shows through.
struct ParsedSymbol {
    std::unique_ptr<QSvgRenderer> shape;
    std::unique_ptr<QSvgRenderer> cut;
};

std::unique_ptr<ParsedSymbol> parseSymbol(const QString& file) {
    QFile svg(file);
    if (!svg.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray shape = svg.readAll();
    QByteArray cut;
    const qsizetype cutStart = shape.indexOf("<g id=\"cut\">");
    if (cutStart >= 0) {
        const qsizetype cutEnd = shape.indexOf("</g>", cutStart);
        const qsizetype bodyStart = shape.indexOf('>', shape.indexOf("<svg")) + 1;
        const qsizetype bodyEnd = shape.lastIndexOf("</svg>");
        if (cutEnd >= 0 && bodyStart > 0 && bodyEnd >= cutEnd) {
            const QByteArray group = shape.mid(cutStart, cutEnd + 4 - cutStart);
            cut = shape.left(bodyStart) + group + shape.mid(bodyEnd);
            shape.remove(cutStart, group.size());
        }
    }
    auto parsed = std::make_unique<ParsedSymbol>();
    parsed->shape = std::make_unique<QSvgRenderer>(shape);
    if (!cut.isEmpty())
        parsed->cut = std::make_unique<QSvgRenderer>(cut);
    return parsed;
}

// Each symbol is parsed once, by whichever thread asks first (the image provider, or the warm-up
// at start), and drawn under the lock: the provider may be asked from the scene graph's loader
// thread, and a renderer is not to be used by two threads at once.
QMutex symbolsLock;

// Under symbolsLock. Null for a name without a readable icon.
const ParsedSymbol* parsedSymbol(const QString& name) {
    static std::unordered_map<QString, std::unique_ptr<ParsedSymbol>> parsed;
    auto found = parsed.find(name);
    if (found != parsed.end())
        return found->second.get();
    const QString file = symbolFile(name);
    std::unique_ptr<ParsedSymbol> symbol = file.isEmpty() ? nullptr : parseSymbol(file);
    // Each name is looked up once, so an unknown one is reported once.
    if (!symbol)
        qCWarning(lcSymbols, "No symbol named \"%s\"", qPrintable(name));
    return parsed.emplace(name, std::move(symbol)).first->second.get();
}

} // namespace

QString symbolFile(const QString& name) {
    auto found = table().constFind(name);
    if (found == table().constEnd())
        return {};
    return QStringLiteral(":/Quilm/resources/icons/%1.svg").arg(*found);
}

QStringList symbolNames() {
    QStringList names = table().keys();
    std::sort(names.begin(), names.end());
    return names;
}

void parseSymbols() {
    for (const QString& name : table().keys()) {
        QMutexLocker locker(&symbolsLock);
        parsedSymbol(name);
    }
}

QImage renderSymbol(const QString& name, const QColor& color, QSize pixelSize) {
    QMutexLocker locker(&symbolsLock);
    const ParsedSymbol* symbol = parsedSymbol(name);
    if (!symbol || pixelSize.isEmpty())
        return {};
    const QRectF bounds(QPointF(0, 0), QSizeF(pixelSize));
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    symbol->shape->render(&painter, bounds);
    if (symbol->cut) {
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        symbol->cut->render(&painter, bounds);
    }
    // Whatever colour the file draws in, the symbol takes the one asked for, alpha included.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size,
                                         const QSize& requestedSize) {
    // id: <name>/<colour as hex digits, "rrggbb" or "aarrggbb">
    const qsizetype slash = id.lastIndexOf(u'/');
    const QString name = slash < 0 ? id : id.left(slash);
    const QColor color = slash < 0 ? QColor(Qt::black) : QColor(u'#' + id.mid(slash + 1));
    const QSize pixels =
        requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(24, 24);
    QImage image = renderSymbol(name, color.isValid() ? color : QColor(Qt::black), pixels);
    // An unknown name draws nothing, without the image element's own warning.
    if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace quilm
