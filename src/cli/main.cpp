#include "CliMain.h"
#include "SystemPorts.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brevin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BREVIN_VERSION));
    return runCli(QCoreApplication::arguments(), systemPorts);
}
