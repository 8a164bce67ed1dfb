#include "editors/frmTimeCon.h"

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
#include "model/ValueRules.h"
#include "panels/AnalogPanel.h"
#include "panels/PanelOfKind.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString FilterDownloadTitle = QStringLiteral("Filter Download");

} // namespace

frmTimeCon::frmTimeCon() : EditorWindow(QStringLiteral("frmTimeCon"), 2048)
{
    lblFilter = CaptionLabel(this, "lblFilter", "Filter Time Const.", 2048);
    txtFilter = new QLineEdit(this);
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    txtFilter->setMaximumWidth(txtFilter->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    lblFilter->setBuddy(txtFilter);
    Label1 = CaptionLabel(this, "Label1", "Sec.");
    cmdDownload = PushButton(this, "cmdDownload", "Download");
    cmdExit = PushButton(this, "cmdExit", "Exit");
    Frame3 = LayOutSetting(lblFilter, txtFilter, Label1, cmdDownload, cmdExit);

    connect(cmdDownload, &QPushButton::clicked, this, &frmTimeCon::cmdDownload_Click);
    TalkingButtons::Of(*this).Add({cmdDownload});
    connect(cmdExit, &QPushButton::clicked, this, &frmTimeCon::cmdExit_Click);

    // Load
    ApplyResCaptions(this);
    txtFilter->setAccessibleName(lblFilter->text());
}

void frmTimeCon::FilterSet()
{
    if (!ModuleFree())
        return;
    frmTimeCon &window = Forms::get<frmTimeCon>();
    window.PlaceOnMain();
    if (const AnalogPanel *panel = AnalogPanelOfKind(G.curKind()))
        window.txtFilter->setText(panel->lblFilter->text());
    window.m_openingText = window.txtFilter->text();
    window.OpeDisable();
    ShowModal(window);
    Forms::unload<frmTimeCon>();
}

void frmTimeCon::OpeDisable()
{
    cmdDownload->setEnabled(G.LinkUp);
}

bool frmTimeCon::acceptable(const QString &text)
{
    if (IsFilterTimeText(text))
        return true;
    const QString field = lblFilter->text();
    MsgBox(LoadResString(4110).arg(field, VisibleText(text)), MsgIcon::Exclamation, field);
    txtFilter->setFocus();
    txtFilter->selectAll();
    return false;
}

bool frmTimeCon::keepsConfiguration() const
{
    return txtFilter->text() == m_openingText && IsFilterTimeText(G.FilterConst);
}

bool frmTimeCon::commit()
{
    const QString text = txtFilter->text();
    // The caption left as it opened stands for the configuration's own value, which the panel may
    // show in a longer form than the module takes (a file's 100 as 100.000): that value is kept.
    if (keepsConfiguration())
        return true;
    if (!acceptable(text))
        return false;
    // The panel shows the text as typed; the configuration keeps it with "." as decimal point.
    if (AnalogPanel *panel = AnalogPanelOfKind(G.curKind()))
        panel->lblFilter->setText(text);
    G.FilterConst = ToDecimalPoint(text);
    return true;
}

void frmTimeCon::cmdExit_Click()
{
    // Text left as the window showed it is nothing new, whatever it is (offline the box opens
    // empty): it is not refused, and the user can always leave.
    const QString text = txtFilter->text();
    if ((text == m_openingText && !IsFilterTimeText(text)) || commit())
        close();
}

void frmTimeCon::cmdDownload_Click()
{
    // Refused before the confirmation; an empty text is refused too, since a data command without
    // a value would read the item instead of writing it.
    if (!keepsConfiguration() && !acceptable(txtFilter->text()))
        return;
    ConfirmedDownload(QStringLiteral("Starting download for Filter Time Const."), FilterDownloadTitle,
                      [this] { return download(); });
}

bool frmTimeCon::download()
{
    if (!OpenLink() || !commit())
        return false;
    QString reply;
    if (!ParameterWrite(Item::FilterConst, G.FilterConst, reply))
        return false;
    // The module may give the value back in its own form (1.50 for 1.5): one decimal decides.
    return EchoConfirmed(OneDecimalText(MeasuredValue(reply)) ==
                         OneDecimalText(MeasuredValue(G.FilterConst)));
}
