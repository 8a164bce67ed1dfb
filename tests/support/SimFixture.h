#pragma once

// A link to a simulated module in the same process: the module installed as the serial port of
// every CommHost, a host set as CommForm, and CommOpen with the port dialog answered.

#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "link/Communication.h"
#include "model/Globals.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>

// The commands the module received, in order, without their CR.
inline QStringList CommandsOf(const SimModule &module)
{
    QStringList list;
    for (const SimExchange &e : module.transcript())
        list << QString::fromLatin1(e.command);
    return list;
}

// Every menu entry and toolbar button of the main window with its state, in a fixed order.
inline QStringList CommandStatesOf(const frmMain &main)
{
    QStringList states;
    const auto actions = main.findChildren<QAction *>();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const QString name = actions[i]->objectName().isEmpty() ? QString::number(i)
                                                               : actions[i]->objectName();
        states << name + (actions[i]->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    return states;
}

// Connects the main window (Connect, the port dialog answered with OK) to a new simulated module of
// the model, set up by `setup` first; warns when the connect failed. The transcript starts empty.
inline std::shared_ptr<SimModule> ConnectMainTo(const QString &model,
                                                const std::function<void(SimModule &)> &setup = {})
{
    auto module = InstallSimModule(model);
    module->setDeterministic(true);
    if (setup)
        setup(*module);
    ModalAnswerer answers;
    answers.expect<frmCommPort>([](frmCommPort &dialog) { dialog.cmdOK->click(); });
    MsgRecorder boxes;
    Forms::get<frmMain>().mnuConnConn->trigger();
    if (!boxes.boxes().isEmpty() || !G.LinkUp)
        qWarning("connect failed: %s", qPrintable(boxes.prompts().join(" / ")));
    module->clearTranscript();
    return module;
}

class SimFixture
{
public:
    // replyTimeoutMs shortens the reply timer so that time-out tests stay quick.
    explicit SimFixture(const QString &model = QStringLiteral("VQ7_UT5"), int replyTimeoutMs = 2000)
    {
        ResetProgramState();
        module = InstallSimModule(model);
        module->setDeterministic(true);
        host = std::make_unique<CommHost>();
        host->Timer1().setInterval(replyTimeoutMs);
        G.CommForm = host.get();
    }
    ~SimFixture()
    {
        G.CommForm = nullptr;
        host.reset();
        SetSerialPortFactory({});
    }

    // CommOpen, answering the port dialog with the port given; true when the link is up.
    bool open(int port = 1)
    {
        ModalAnswerer answerer;
        answerer.expect<frmCommPort>([port](frmCommPort &dialog) {
            dialog.Option1(port)->setChecked(true);
            dialog.cmdOK->click();
        });
        CommOpen();
        return G.LinkUp;
    }

    std::shared_ptr<SimModule> module;
    std::unique_ptr<CommHost> host;
};
