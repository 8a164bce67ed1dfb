/*
 * Holds the platform in use in a function-local static that starts as the build target, and
 * derives line ends and the default user folder from whichever platform is passed in.
 */
#include "base/Platform.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace {
Platform &platformSlot()
{
    static Platform platform = BuiltPlatform;
    return platform;
}
} // namespace

Platform CurrentPlatform()
{
    return platformSlot();
}

void SetCurrentPlatform(Platform platform)
{
    platformSlot() = platform;
}

QByteArray TextLineEnd(Platform platform)
{
    return platform == Platform::Windows ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

QString UserFilesFolder(Platform platform)
{
    if (platform == Platform::Windows) {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Falls back to the home folder when Qt reports no Documents location or the folder does
        // not exist.
        if (!documents.isEmpty() && QDir(documents).exists())
            return documents;
    }
    return QDir::homePath();
}
