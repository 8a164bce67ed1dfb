// A picture of the comparison window for the documentation: a simulated UT5 module in-process,
// its configuration saved to a file, two of its settings changed afterwards (channel 3's input
// type and the burnout type, as the editors would download them), then File, Compare with File.
//
//   QT_QPA_PLATFORM=offscreen build/bench/tarvik-compare-screenshot FILE.png [en|ja]

#include "app/Wiring.h"
#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "files/ConfigFile.h"
#include "files/frmCompare.h"
#include "model/Globals.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InstallProgramWiring();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.png [en|ja]\n", argv[0]);
        return 2;
    }
    SetUiLanguage(argc > 2 && QByteArray(argv[2]) == "ja" ? UiLanguage::Japanese
                                                          : UiLanguage::English);
    // A folder of a fixed name, so that the picture shows the same path every time.
    const QString folder = QDir::temp().filePath(QStringLiteral("tarvik-configurations"));
    QDir().mkpath(folder);
    const QString saved = QDir(folder).filePath(QStringLiteral("plant-line-2.vq7"));
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    module->setDeterministic(true);
    module->setReplyDelay(0);

    QStringList told;
    SetMsgBoxHook([&told](const MsgRecord &box) { told << box.prompt; });
    SetModalHook([&saved](QDialog &dialog) {
        if (auto *port = qobject_cast<frmCommPort *>(&dialog)) {
            port->cmdOK->click();
        } else if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
            files->selectFile(saved);
            if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(QStringLiteral("plant-line-2.vq7"));
            dialog.done(QDialog::Accepted);
        } else {
            dialog.reject();
        }
    });
    frmMain &main = Forms::get<frmMain>();
    main.mnuConnConn->trigger();

    QFile file(saved);
    if (!file.open(QIODevice::WriteOnly) || file.write(*FormatConfigFile(CaptureConfig())) < 0)
        return 1;
    file.close();
    module->setTypeCode(3, 19); // J(IC) where K(CA) was saved
    module->setBurnout(2);      // Down where Up was saved

    CompareCommandsOf(main)->mnuFileCompare->trigger();
    frmCompare *window = frmCompare::IfOpen();
    if (!window)
        return 1;
    window->resize(640, 300);
    QApplication::processEvents();

    if (!told.isEmpty())
        std::fprintf(stderr, "the program said: %s\n",
                     qPrintable(told.join(QStringLiteral(" / "))));
    const bool ok = window->grab().save(QString::fromLocal8Bit(argv[1]));
    Forms::unloadAll();
    QFile::remove(saved);
    QDir().rmdir(folder);
    return ok && told.isEmpty() ? 0 : 1;
}
