/*
 * Sets the line noise filter type of the module through a modal window that opens only for the
 * KindUt8 model kind. LineNoiseSet() lists G.LineNoiseNames and preselects the entry matching the
 * frmUt8 panel's caption. Picking an entry at once updates that caption and G.LineNoiseSel.
 * Download writes G.LineNoiseSel, using 0 if the user never picked, and accepts the write only
 * when the module echoes that number.
 */
#include "editors/frmLineNoise.h"

#include "app/TalkingButtons.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "base/Widgets.h"
#include "link/ExchangeFailure.h"
#include "link/ItemMap.h"
#include "link/TxtBus.h"
#include "model/Globals.h"
#include "panels/AnalogPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

frmLineNoise::frmLineNoise() : EditorWindow(QStringLiteral("frmLineNoise"), 2049)
{
    lblLineNoise = CaptionLabel(this, "lblLineNoise", "Line Noise Filter Type");
    cboLineNoise = new QComboBox(this);
    cboLineNoise->setObjectName(QStringLiteral("cboLineNoise"));
    // Leaves room for about ten characters of the longest filter name.
    cboLineNoise->setMinimumContentsLength(10);
    lblLineNoise->setBuddy(cboLineNoise);
    cmdDownload = PushButton(this, "cmdDownload", "Download");
    cmdExit = PushButton(this, "cmdExit", "Exit");
    Frame3 = LayOutSetting(lblLineNoise, cboLineNoise, nullptr, cmdDownload, cmdExit);

    // activated fires only for a user pick, so the preselection made in LineNoiseSet does not set
    // LineNoiseSel.
    connect(cboLineNoise, &QComboBox::activated, this, &frmLineNoise::cboLineNoise_Click);
    connect(cmdDownload, &QPushButton::clicked, this, &frmLineNoise::cmdDownload_Click);
    TalkingButtons::Of(*this).Add({cmdDownload});
    connect(cmdExit, &QPushButton::clicked, this, &frmLineNoise::cmdExit_Click);

    // Load
    ApplyResCaptions(this);
    // Set after ApplyResCaptions, so the accessible name follows the resource caption.
    cboLineNoise->setAccessibleName(lblLineNoise->text());
}

void frmLineNoise::LineNoiseSet()
{
    if (G.curKind() != KindUt8 || !ModuleFree())
        return;
    frmLineNoise &window = Forms::get<frmLineNoise>();
    window.PlaceOnMain();
    for (const QString &name : G.LineNoiseNames)
        window.cboLineNoise->addItem(name);
    // Showing the panel's setting is no choice: LineNoiseSel stays until the user picks.
    const QString caption = Forms::get<frmUt8>().lblLineNoise->text();
    const int shown = window.cboLineNoise->findText(caption, Qt::MatchExactly);
    // A panel caption that matches no name shows the first entry.
    window.cboLineNoise->setCurrentIndex(shown < 0 ? 0 : shown);
    window.OpeDisable();
    ShowModal(window);
    Forms::unload<frmLineNoise>();
}

void frmLineNoise::OpeDisable()
{
    // Download is enabled from the link state as the window opens.
    cmdDownload->setEnabled(G.LinkUp);
}

void frmLineNoise::cboLineNoise_Click()
{
    const QString text = cboLineNoise->currentText();
    Forms::get<frmUt8>().lblLineNoise->setText(text);
    // Only the first two names are compared. Any other entry, for example the third or a fourth,
    // maps to 2.
    if (text == G.LineNoiseNames[0])
        G.LineNoiseSel = 0;
    else if (text == G.LineNoiseNames[1])
        G.LineNoiseSel = 1;
    else
        G.LineNoiseSel = 2;
}

void frmLineNoise::cmdDownload_Click()
{
    ConfirmedDownload(QStringLiteral("Starting download for Line Noise Filter Type."),
                      QStringLiteral("Cfg. Download"), [this] { return download(); });
}

bool frmLineNoise::download()
{
    if (!OpenLink())
        return false;
    // Written as two digits ("01"); the module answers with the plain digit ("1").
    const int sel = G.LineNoiseSel.value_or(0);
    QString reply;
    // The echo is compared as text against the plain decimal of the selection.
    return ParameterWrite(Item::LineNoise, NN(sel), reply) &&
           EchoConfirmed(reply == QString::number(sel));
}

void frmLineNoise::cmdExit_Click()
{
    close();
}
