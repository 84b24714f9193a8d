#pragma once

// The app's symbols: one table from the symbol names the views use ("tray.fill", "calendar", ...)
// to SVG icons in the resources, and the image provider "symbol" that draws one tinted at the
// size asked for. QML draws them with Symbol { name: "calendar"; color: Theme.coral; size: 16 },
// which asks for image://symbol/<name>/<colour as hex without '#'>.

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QStringList>

namespace quilm {

// The resource file of a symbol name; empty for a name the table does not know.
QString symbolFile(const QString& name);
// Every name of the table, sorted.
QStringList symbolNames();

// Reads and parses every symbol's icon now, so that drawing one later only draws. Safe to call
// from any thread, once or more.
void parseSymbols();

// The symbol drawn in one colour on a transparent image of that pixel size; a null image for an
// unknown name (logged once per name).
QImage renderSymbol(const QString& name, const QColor& color, QSize pixelSize);

class SymbolImageProvider final : public QQuickImageProvider {
public:
    SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace quilm
