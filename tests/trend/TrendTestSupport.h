#pragma once

// Monitoring a simulated module through the main window, with the recording and trend commands:
// connect, Start, press Record (answering its file dialog), let sweeps complete, press Stop.

#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "connection/MonitorEvents.h"
#include "model/Globals.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"
#include "trend/TrendTools.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

// Connects the main window to a new simulated module of the model; the transcript starts empty.
inline std::shared_ptr<SimModule> ConnectTo(const QString &model,
                                            const std::function<void(SimModule &)> &setup = {})
{
    return ConnectMainTo(model, [setup](SimModule &module) {
        module.setReplyDelay(0);
        if (setup)
            setup(module);
    });
}

inline TrendTools &Tools()
{
    return *TrendToolsOf(Forms::get<frmMain>());
}

// Answers a file dialog as a user types a path into its name field and presses Save.
inline void ChooseFile(QFileDialog &dialog, const QString &path)
{
    if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        dialog.selectFile(path);
    static_cast<QDialog &>(dialog).accept();
}

inline QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One monitoring run. `onEvent` sees every notice of the loop with the number of sweeps completed
// so far; it returns true to press Stop (pressed as a user would, from the event loop). Record is
// pressed once polling begins when `recordTo` is given, and its dialog answered with that path.
// A run longer than 30 s is stopped by a guard, which counts as a failure.
struct MonitorRun
{
    QString recordTo;
    std::function<bool(MonitorEvent, int sweeps)> stopWhen;
    int sweeps = 0;         // completed sweeps
    int recordedSweeps = 0; // completed sweeps while the recorder recorded
    bool guardFired = false;

    void run()
    {
        frmMain &main = Forms::get<frmMain>();
        TrendTools &tools = Tools();
        ModalAnswerer answers;
        if (!recordTo.isEmpty()) {
            const QString path = recordTo;
            answers.expect<QFileDialog>([path](QFileDialog &dialog) { ChooseFile(dialog, path); });
        }
        bool stopping = false;
        MonitorListener listener([&](MonitorEvent event) {
            if (event == MonitorEvent::Started && !recordTo.isEmpty())
                QTimer::singleShot(0, &main, [&tools] { tools.tbRecord->trigger(); });
            if (event == MonitorEvent::SweepDone) {
                ++sweeps;
                if (tools.recorder().recording())
                    ++recordedSweeps;
            }
            if (!stopping && stopWhen && stopWhen(event, sweeps)) {
                stopping = true;
                QTimer::singleShot(
                    0, &main, [&main] { main.button(QStringLiteral("MonitorStop"))->trigger(); });
            }
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            guardFired = true;
            G.MonitorOn = false;
            G.MonitorHold = false;
        });
        guard.start(30000);
        main.mnuMonitorStart->trigger();
        if (!answers.problems().isEmpty())
            qWarning("modal windows: %s", qPrintable(answers.problems().join(" / ")));
    }
};
