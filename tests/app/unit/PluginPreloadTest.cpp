// The start's plugin preload: which library a module's qmldir names, and that every module the
// preload covers names one that is there, so that a change of Qt's layout shows here rather than
// as a slower start.
#include "app/PluginPreload.h"

#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

TEST(PluginPreload, TakesThePluginTheQmldirNames) {
    struct Case {
        const char* qmldir;
        const char* plugin; // relative to the module's folder; "" for none
    };
    const Case cases[] = {
        {"module QtQuick.Controls\nplugin qtquickcontrols2plugin\nclassname X\n",
         "libqtquickcontrols2plugin.so"},
        {"module QtQuick.Layouts\noptional plugin qquicklayoutsplugin\n",
         "libqquicklayoutsplugin.so"},
        {"module A\n  plugin   spaced  \n", "libspaced.so"},
        // Kept in another folder: left to Qt.
        {"module A\nplugin elsewhere ../lib\n", ""},
        {"module A\ntypeinfo plugins.qmltypes\nA 1.0 A.qml\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        QTemporaryDir module;
        ASSERT_TRUE(module.isValid());
        QFile qmldir(module.filePath(QStringLiteral("qmldir")));
        ASSERT_TRUE(qmldir.open(QIODevice::WriteOnly));
        qmldir.write(c.qmldir);
        qmldir.close();
        const QString expected =
            *c.plugin ? module.path() + u'/' + QString::fromUtf8(c.plugin) : QString();
        EXPECT_EQ(qmlPluginFile(module.path()), expected) << c.qmldir;
    }
    EXPECT_EQ(qmlPluginFile(QStringLiteral("/nonexistent/module")), QString());
}

TEST(PluginPreload, EveryPreloadedModuleNamesALibraryThatIsThere) {
    const QString imports = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    for (const QString& module : preloadedQmlModules()) {
        const QString plugin = qmlPluginFile(imports + u'/' + module);
        EXPECT_FALSE(plugin.isEmpty()) << module.toStdString();
        EXPECT_TRUE(QFile::exists(plugin)) << plugin.toStdString();
    }
}

} // namespace
} // namespace quilm::test
