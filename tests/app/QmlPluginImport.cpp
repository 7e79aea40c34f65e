// Links the TolvoCloud module's static plugin into a test executable.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TolvoCloudPlugin)
