// Pictures of the settings windows for the documentation: connects to a simulated module
// in-process, opens the window as the user opens it and saves it as a PNG.
//
//   QT_QPA_PLATFORM=offscreen build/bench/tarvik-settings-screenshot WINDOW FILE.png [en|ja]
//
// WINDOW: modbus (frmModSet, UT5 module), modbus-ut8 (frmModSetUt8), count (frmCount, channel 3
// of an L7 module), count-set (frmCountSet), count-preset (frmCntPreset, F9W2 module).

#include "app/Wiring.h"
#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "model/Globals.h"
#include "panels/DiscretePanel.h"
#include "settings/CountPresets.h"
#include "settings/CounterSettings.h"
#include "settings/ModbusSettings.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include <cstdio>
#include <functional>

namespace {

// One picture per entry: window is matched against the first argument, model is the simulated
// module installed, and open must make the program show the settings dialog, which the modal hook
// below then grabs.
struct Shot
{
    const char *window;
    const char *model;
    std::function<void()> open;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InstallProgramWiring();
    // Each open reaches its dialog the way the user does, through a menu item of the main window
    // or a button on the module's panel.
    const Shot shots[] = {
        {"modbus", "VQ7_UT5", [] { Forms::get<frmMain>().mnuConfigModBus->trigger(); }},
        {"modbus-ut8", "VQ7S_UT8", [] { Forms::get<frmMain>().mnuConfigModBus->trigger(); }},
        {"count", "VQ7_L7", [] { Forms::get<frmL7>().cmdCh(3)->click(); }},
        {"count-set", "VQ7_L7", [] { Forms::get<frmMain>().mnuConfigCount->trigger(); }},
        {"count-preset", "VQ7_F9W2", [] { Forms::get<frmF9>().cmdCntPre->click(); }},
    };
    const Shot *shot = nullptr;
    // There is no break, but the window names differ, so at most one entry matches; argc >= 3
    // ensures argv[2], the PNG path, exists.
    for (const Shot &s : shots) {
        if (argc >= 3 && QByteArray(argv[1]) == s.window)
            shot = &s;
    }
    if (!shot) {
        std::fprintf(stderr, "usage: %s modbus|modbus-ut8|count|count-set|count-preset FILE.png "
                             "[en|ja]\n",
                     argv[0]);
        return 2;
    }
    SetUiLanguage(argc > 3 && QByteArray(argv[3]) == "ja" ? UiLanguage::Japanese
                                                          : UiLanguage::English);
    auto module = InstallSimModule(QString::fromLatin1(shot->model));
    module->setDeterministic(true, 7);
    // Distinct non-zero values on every channel, e.g. channel 3 counts 3037 with preset 5750, so
    // counter windows show real numbers.
    for (int ch = 1; ch <= 16; ++ch) {
        module->setCount(ch, quint32(1000 * ch + 37));
        module->setPreset(ch, quint32(5000 + 250 * ch));
    }

    QStringList told;
    bool saved = false;
    const QString file = QString::fromLocal8Bit(argv[2]);
    SetMsgBoxHook([&told](const MsgRecord &box) { told << box.prompt; });
    // The port dialog is confirmed so the connect goes on; a settings window is grabbed after
    // pending events are processed. Every dialog but the port dialog is then rejected, so open()
    // returns.
    SetModalHook([&](QDialog &dialog) {
        if (auto *port = qobject_cast<frmCommPort *>(&dialog)) {
            port->cmdOK->click();
            return;
        }
        if (qobject_cast<SettingsWindow *>(&dialog)) {
            QApplication::processEvents();
            saved = dialog.grab().save(file);
        }
        dialog.reject();
    });

    frmMain &main = Forms::get<frmMain>();
    main.show();
    main.mnuConnConn->trigger();
    // Releases the held monitoring as Start would, but no sweep runs before the picture.
    G.MonitorHold = false;
    shot->open();

    if (!told.isEmpty())
        std::fprintf(stderr, "the program said: %s\n", qPrintable(told.join(QStringLiteral(" / "))));
    Forms::unloadAll();
    // Success needs the picture written and no message box shown.
    return saved && told.isEmpty() ? 0 : 1;
}
