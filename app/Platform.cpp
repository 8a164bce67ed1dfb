/*
 * Holds the platform the program behaves as, starting from BuiltPlatform and changed by
 * SetCurrentPlatform. It picks the user files folder: Documents on Windows when that exists, else
 * home.
 */
#include "app/Platform.h"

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

QString UserFilesFolder(Platform platform)
{
    if (platform == Platform::Windows) {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!documents.isEmpty() && QDir(documents).exists())
            return documents;
    }
    return QDir::homePath();
}
