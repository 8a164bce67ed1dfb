/*
 * The UT8 alarm-output editor: an OFF/ON choice that is mirrored at once on the UT8 panel's
 * discrete output caption and written to the module as discrete output 1. AlarmSet opens the
 * window modally, pre-selects the choice from the panel's current caption, and unloads the window
 * once it closes. Download goes through EditorWindow's confirmation, command and RunDownload.
 */
#include "editors/frmAlarm.h"

#include "app/TalkingButtons.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "base/Widgets.h"
#include "connection/DisplayRules.h"
#include "link/ExchangeFailure.h"
#include "link/ItemMap.h"
#include "link/TxtBus.h"
#include "model/Globals.h"
#include "panels/AnalogPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

frmAlarm::frmAlarm() : EditorWindow(QStringLiteral("frmAlarm"), 2113)
{
    lblAlarm = CaptionLabel(this, "lblAlarm", "Alarm Output Set");
    auto *options = new QWidget(this);
    options->setObjectName(QStringLiteral("optAlarm"));
    auto *row = new QHBoxLayout(options);
    row->setContentsMargins(0, 0, 0, 0);
    const char *captions[] = {"OFF", "ON"};
    for (int k = 0; k < 2; ++k) {
        // Index 0 is OFF and 1 is ON; that same index is the k passed to optAlarm_Click and
        // DiscreteCaption, and download reads button 0 to choose what to write.
        m_optAlarm[std::size_t(k)] =
            OptionButton(options, ArrayName("optAlarm", k), QLatin1String(captions[k]));
        row->addWidget(m_optAlarm[std::size_t(k)]);
        connect(m_optAlarm[std::size_t(k)], &QRadioButton::clicked, this,
                [this, k] { optAlarm_Click(k); });
    }
    row->addStretch(1);
    options->setAccessibleName(lblAlarm->text());
    cmdDownload = PushButton(this, "cmdDownload", "Download");
    cmdExit = PushButton(this, "cmdExit", "Exit");
    Frame3 = LayOutSetting(lblAlarm, options, nullptr, cmdDownload, cmdExit);

    connect(cmdDownload, &QPushButton::clicked, this, &frmAlarm::cmdDownload_Click);
    TalkingButtons::Of(*this).Add({cmdDownload});
    connect(cmdExit, &QPushButton::clicked, this, &frmAlarm::cmdExit_Click);

    // Load
    ApplyResCaptions(this);
}

void frmAlarm::AlarmSet()
{
    // Other kinds and a busy module open nothing; ModuleFree has already told the user about a
    // busy module.
    if (G.curKind() != KindUt8 || !ModuleFree())
        return;
    frmAlarm &window = Forms::get<frmAlarm>();
    window.PlaceOnMain();
    // Whatever the panel shows but "OFF" (an empty caption too) opens on "ON", and the panel
    // shows that choice at once.
    const bool off = Forms::get<frmUt8>().lblDiscOutput->text() == QLatin1String("OFF");
    const int k = off ? 0 : 1;
    window.optAlarm(k)->setChecked(true);
    // setChecked does not emit clicked, so the handler is called directly to bring the panel in
    // line with the pre-selected choice.
    window.optAlarm_Click(k);
    // Whether Download can be used is decided here, from the link state when the window opens.
    window.OpeDisable();
    ShowModal(window);
    Forms::unload<frmAlarm>();
}

void frmAlarm::OpeDisable()
{
    cmdDownload->setEnabled(G.LinkUp);
}

void frmAlarm::optAlarm_Click(int k)
{
    if (G.curKind() != KindUt8)
        return;
    ShowCaption(Forms::get<frmUt8>().lblDiscOutput, DiscreteCaption(k));
}

void frmAlarm::cmdDownload_Click()
{
    ConfirmedDownload(QStringLiteral("Starting download for Discrete Output."),
                      QStringLiteral("Alarm Output Download"), [this] { return download(); });
}

bool frmAlarm::download()
{
    if (!OpenLink())
        return false;
    // OFF writes "0" and ON writes "1".
    const QString s = optAlarm(0)->isChecked() ? QStringLiteral("0") : QStringLiteral("1");
    // "01" is the output number: the alarm is discrete output 1. The echo counts as a number.
    QString reply;
    // The && short-circuits, so EchoConfirmed runs only when ParameterWrite itself succeeded.
    return ParameterWrite(Item::DiscreteOutput, 1, s, reply) &&
           EchoConfirmed(MeasuredValue(reply) == MeasuredValue(s));
}

void frmAlarm::cmdExit_Click()
{
    close();
}
