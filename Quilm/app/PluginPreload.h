#pragma once

#include <QString>
#include <QStringList>

namespace quilm {

// The libraries of the QML modules' plugins the window imports, loaded on a thread of their own
// as the app starts, so that Qt's QML loader, which compiles the window while the main thread
// waits, finds them mapped and relocated already. Returns at once; a module or plugin that is not
// there is left to Qt, which reports it as it would have. Nothing is loaded where the environment
// adds QML import folders of its own.
void preloadQmlPlugins();

// The plugin library a module's qmldir names, in the module's folder; empty when it names none.
QString qmlPluginFile(const QString& moduleFolder);

// The module folders, under Qt's QML imports, whose plugins the window loads.
QStringList preloadedQmlModules();

} // namespace quilm
