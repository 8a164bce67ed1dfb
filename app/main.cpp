#include "app/HistoryKeeping.h"
#include "app/StartUp.h"
#include "app/Wiring.h"
#include "app/frmAbout.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "files/Files.h"
#include "history/SqliteHistoryStore.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTimer>

#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before the toolkit starts, so they work without a display.
    const QStringList arguments = argumentsOf(argc, argv);
    switch (StartActionOf(arguments)) {
    case StartAction::Help:
        std::fputs(HelpText().toLocal8Bit().constData(), stdout);
        return 0;
    case StartAction::Version:
        std::fputs(VersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case StartAction::Run:
        break;
    }
    // The toolkit would abort with a message about reinstalling the program.
    if (const auto problem = MissingDisplay(SystemEnvironment, arguments)) {
        std::fputs(problem->toLocal8Bit().constData(), stderr);
        return 1;
    }

    QApplication app(argc, argv);
    InstallProgramWiring();
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationVersion(ProgramVersionText);
    // The desktop matches the window to its installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVIK_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(TARVIK_APP_ID)));

    // Named relative to where the program was started, before the working folder changes.
    const QString startFile = StartFileOf(QCoreApplication::arguments(), QDir::currentPath());
    const HistoryChoice history =
        HistoryChoiceOf(QCoreApplication::arguments(), QDir::currentPath());

    auto &main = Forms::get<frmMain>();
    main.show();
    if (history.keep) {
        // Once the window shows: start-up does not wait for the disk.
        QTimer::singleShot(0, &main, [path = history.path] {
            StartHistory(path.isEmpty() ? SqliteHistoryStore::DefaultPath() : path);
        });
    }
    // Relative paths resolve in the program's own folder.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    if (!startFile.isEmpty()) {
        // Once the window is up, so that a file that does not read is told over it.
        QTimer::singleShot(0, &main, [startFile] { FileOpenNamed(startFile); });
    }
    const int result = app.exec();
    StopHistory();
    Forms::unloadAll();
    return result;
}
