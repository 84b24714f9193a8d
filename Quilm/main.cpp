// The executable: everything it does lives in QuilmApp, which the tests link too.
#include "app/QuilmApp.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilmPlugin)

int main(int argc, char** argv) {
    return quilm::runQuilmApp(argc, argv);
}
