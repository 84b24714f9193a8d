#pragma once

// The app font "Pelm Variable" at a size in device-independent pixels and one of four weights,
// served from one process-wide cache. The font files are registered at start (registerFonts()).

#include <QFont>
#include <QHash>
#include <QString>

#include <span>
#include <utility>

namespace quilm {

enum class AppFontWeight { regular, medium, bold, heavy };

// The value of the font's "wght" axis for a weight: 450, 550, 700 or 800.
double wghtValue(AppFontWeight weight);

// The cache key of a size and weight: both as the shortest text that reads back to the same
// double, whole numbers with ".0" ("14.0-450.0", "12.5-700.0").
QString fontCacheKey(double size, AppFontWeight weight);

// The font of the family "Pelm Variable" at that size and exact weight; whatever the platform
// substitutes when the family is not registered. Main thread only.
QFont appFont(double size, AppFontWeight weight);

// Every font made so far, by key; entries are never removed.
const QHash<QString, QFont>& fontCache();

// Registers the app font files from the resources; a missing file is ignored. Once per process,
// from any thread (the font database is thread-safe); a second caller waits for the first.
void registerFonts();

// Lays out a line of text in each of these sizes and weights, so that the font database has
// matched each to its file and loaded it before a window asks: the window's first texts then
// find them ready. Any thread, after registerFonts(); makes no entry in the cache.
void prepareFonts(std::span<const std::pair<double, AppFontWeight>> fonts);

} // namespace quilm
