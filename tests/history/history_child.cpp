// Appends events to a history file until it has appended COUNT (0: until it is killed) and tells,
// unbuffered, "appended N" after every append that returned, so that a test knows how many
// events the file must hold at least. Every third event refers to a snapshot of its own.
//
//   tarvik-history-child FILE COUNT SERIAL

#include "history/SqliteHistoryStore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE COUNT SERIAL\n", argv[0]);
        return 2;
    }
    const long long count = QByteArray(argv[2]).toLongLong();
    const QString serial = QString::fromLocal8Bit(argv[3]);
    SqliteHistoryStore store(QString::fromLocal8Bit(argv[1]));
    if (!store.status().keeping) {
        std::fprintf(stderr, "not kept: %s\n", qPrintable(store.status().why));
        return 1;
    }
    for (long long n = 1; count == 0 || n <= count; ++n) {
        HistoryEvent event = NewHistoryEvent(HistoryKind::Write, QStringLiteral("VQ7_UT5"), serial);
        event.channel = int(n % 8) + 1;
        event.setting = QStringLiteral("range");
        event.oldValue = QString::number(n - 1);
        event.newValue = QString::number(n);
        if (n % 3 == 0)
            event.snapshotAfter = store.putSnapshot(QStringLiteral("%1 #%2\n").arg(serial).arg(n));
        if (store.append(event).isNull()) {
            std::fprintf(stderr, "append %lld failed: %s\n", n, qPrintable(store.status().why));
            return 1;
        }
        std::printf("appended %lld\n", n);
        std::fflush(stdout);
    }
    return 0;
}
