#include "app/PluginPreload.h"

#include <QFile>
#include <QLibraryInfo>

#include <dlfcn.h>

#include <thread>

namespace quilm {

QString qmlPluginFile(const QString& moduleFolder) {
    QFile qmldir(moduleFolder + QStringLiteral("/qmldir"));
    if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!qmldir.atEnd()) {
        // "plugin <name> [<path>]" or "optional plugin <name> [<path>]"; a plugin kept
        // elsewhere is left to Qt.
        QStringList words = QString::fromUtf8(qmldir.readLine()).simplified().split(u' ');
        if (words.value(0) == u"optional")
            words.removeFirst();
        if (words.value(0) == u"plugin" && words.size() == 2 && !words[1].contains(u'/'))
            return moduleFolder + QStringLiteral("/lib") + words[1] + QStringLiteral(".so");
    }
    return {};
}

QStringList preloadedQmlModules() {
    // Those the window's imports bring in whose libraries the app does not link itself, in the
    // order the loader asks for them.
    return {QStringLiteral("QtQml/WorkerScript"),     QStringLiteral("QtQuick/Controls"),
            QStringLiteral("QtQuick/Controls/Basic"), QStringLiteral("QtQuick/Controls/impl"),
            QStringLiteral("QtQuick/Templates"),      QStringLiteral("QtQuick/Window"),
            QStringLiteral("QtQuick/Layouts")};
}

void preloadQmlPlugins() {
    // Qt may take the plugins from the folders these name instead; a second copy of one would
    // register its types twice.
    if (qEnvironmentVariableIsSet("QML_IMPORT_PATH") ||
        qEnvironmentVariableIsSet("QML2_IMPORT_PATH"))
        return;
    std::thread([] {
        const QString imports = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
        for (const QString& module : preloadedQmlModules()) {
            const QString plugin = qmlPluginFile(imports + u'/' + module);
            // Qt loads the same file the same way (lazily bound, its symbols kept to itself)
            // and finds it loaded; QML plugins are never unloaded, so neither is this.
            if (!plugin.isEmpty())
                dlopen(QFile::encodeName(plugin).constData(), RTLD_LAZY | RTLD_LOCAL);
        }
    }).detach();
}

} // namespace quilm
