/*
 * The burnout-type editor: a list of three names from resources 2037 to 2039. Picking an entry
 * sets G.BurnoutType to 0, 1 or 2 and shows the chosen name on the analog panel. BurnoutSet fills
 * the list, selects the entry the panel shows and opens the window modally. The download writes
 * the number once for most kinds, but once per channel for UT5 (16 channels) and K6 (8 channels).
 */
#include "editors/frmBurnout.h"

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
#include "panels/PanelOfKind.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

const QString CfgDownloadTitle = QStringLiteral("Cfg. Download");
constexpr int NoneResource = 2037; // then "Up" 2038 and "Down" 2039

} // namespace

frmBurnout::frmBurnout() : EditorWindow(QStringLiteral("frmBurnout"), 2036)
{
    lblBurnout = CaptionLabel(this, "lblBurnout", "Burnout Type", 2036);
    cboBurnout = new QComboBox(this);
    cboBurnout->setObjectName(QStringLiteral("cboBurnout"));
    cboBurnout->setMinimumContentsLength(10);
    lblBurnout->setBuddy(cboBurnout);
    cmdDownload = PushButton(this, "cmdDownload", "Download");
    cmdExit = PushButton(this, "cmdExit", "Exit");
    Frame3 = LayOutSetting(lblBurnout, cboBurnout, nullptr, cmdDownload, cmdExit);

    // activated is emitted only by the user's choice, not by setCurrentIndex in BurnoutSet, so
    // merely showing the current value never changes BurnoutType.
    connect(cboBurnout, &QComboBox::activated, this, &frmBurnout::cboBurnout_Click);
    connect(cmdDownload, &QPushButton::clicked, this, &frmBurnout::cmdDownload_Click);
    TalkingButtons::Of(*this).Add({cmdDownload});
    connect(cmdExit, &QPushButton::clicked, this, &frmBurnout::cmdExit_Click);

    // Load
    ApplyResCaptions(this);
    cboBurnout->setAccessibleName(lblBurnout->text());
}

void frmBurnout::BurnoutSet()
{
    if (!ModuleFree())
        return;
    frmBurnout &window = Forms::get<frmBurnout>();
    window.PlaceOnMain();
    // Items are added in resource order 2037, 2038, 2039, so an entry's index equals the
    // BurnoutType it stands for.
    for (int i = 0; i < 3; ++i)
        window.cboBurnout->addItem(LoadResString(NoneResource + i));
    int shown = -1;
    if (const AnalogPanel *panel = AnalogPanelOfKind(G.curKind())) {
        // The panel shows the name as it was read ("Up"); an empty caption shows "None". Showing
        // is no choice: BurnoutType stays until the user picks an entry.
        const QString caption = panel->lblBurnout->text();
        if (caption.isEmpty()) {
            shown = 0;
        } else {
            // The exact match is tried against the translated names first. Failing that, the
            // caption's position in G.BurnoutNames is taken as the index; for example, a caption
            // at position 1 selects entry 1.
            shown = window.cboBurnout->findText(caption, Qt::MatchExactly);
            if (shown < 0)
                shown = int(std::find(G.BurnoutNames.begin(), G.BurnoutNames.end(), caption) -
                            G.BurnoutNames.begin());
            // When std::find finds nothing it yields the list's size, so this check turns that,
            // and any position past the three entries, into -1.
            if (shown >= 3)
                shown = -1;
        }
    }
    // An index of -1 selects no entry; this also happens for kinds without an analog panel, since
    // shown stays -1.
    window.cboBurnout->setCurrentIndex(shown);
    window.OpeDisable();
    ShowModal(window);
    Forms::unload<frmBurnout>();
}

void frmBurnout::OpeDisable()
{
    cmdDownload->setEnabled(G.LinkUp);
}

void frmBurnout::cboBurnout_Click()
{
    const QString text = cboBurnout->currentText();
    if (AnalogPanel *panel = AnalogPanelOfKind(G.curKind()))
        panel->lblBurnout->setText(text);
    // The text is compared with the translated names, so any text other than the first two entries
    // maps to 2.
    if (text == LoadResString(NoneResource))
        G.BurnoutType = 0;
    else if (text == LoadResString(NoneResource + 1))
        G.BurnoutType = 1;
    else
        G.BurnoutType = 2;
}

void frmBurnout::cmdDownload_Click()
{
    ConfirmedDownload(QStringLiteral("Starting download for Burnout Type."), CfgDownloadTitle,
                      [this] { return download(); });
}

bool frmBurnout::download()
{
    if (!OpenLink())
        return false;
    // BurnoutType as decimal text (2 gives "2"); the echo must equal this text exactly.
    const QString d = QString::number(G.BurnoutType);
    QString reply;
    const int kind = G.curKind();
    if (kind != KindUt5 && kind != KindK6) // the UT8 module keeps one burnout for all channels
        return ParameterWrite(Item::Burnout, d, reply) && EchoConfirmed(reply == d);
    // UT5 and K6 keep it per channel; the first refusal ends the series.
    const int channels = kind == KindUt5 ? 16 : 8;
    for (int ch = 1; ch <= channels; ++ch) {
        // Each channel is announced just before its own write.
        WritingChannel(ch, channels);
        if (!ParameterWrite(Item::Burnout, int16_t(ch), d, reply) || !EchoConfirmed(reply == d))
            return false;
    }
    return true;
}

void frmBurnout::cmdExit_Click()
{
    close();
}
