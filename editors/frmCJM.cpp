/*
 * Edits the CJM reference temperature and voltage of the module through a modal window that CJM()
 * opens. CJM() fills the limit captions from CjmTempLimits and CjmVoltLimits and reads both values
 * over the link. It shows the window only when that read succeeds, and unloads it on every path.
 * Upload reads both values again. Download first checks both values against their limits, then
 * asks for confirmation through frmDialog, then writes the temperature and the voltage, keeping
 * each written text in G.CjmTemp and G.CjmVolt. Any failed exchange shows a message and closes the
 * window.
 */
#include "editors/frmCJM.h"

#include "app/TalkingButtons.h"
#include "app/frmDialog.h"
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

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Title of the failure message boxes shown by CJM(), Upload and Download.
const QString CjmTitle = QStringLiteral("CJM Reference Temperature");

// The value as it goes to the module: "#0.000", "." as decimal point.
QString writtenText(const QString &typed)
{
    // Parsing the typed text and formatting it again makes the limit check and the download see
    // the same string.
    return ValueText(TextValue(typed));
}

// Both limits are excluded. The value checked is the one that will be written, so that a typed
// value rounding onto or past a limit (0.0001 is written 0.000) is refused like the limit itself.
bool withinLimits(const QString &typed, const CjmLimits &limits)
{
    const double v = MeasuredValue(writtenText(typed));
    // The limits are held as text and parsed on each check. A value equal to either bound fails.
    return v > QByteArray(limits.min).toDouble() && v < QByteArray(limits.max).toDouble();
}

QString limitMessage(const CjmLimits &limits)
{
    // The bounds appear exactly as the limit text holds them, each followed directly by the unit
    // with no space.
    const QString unit = QLatin1String(limits.unit);
    return QStringLiteral("Output set point must be ") + QLatin1String(limits.min) + unit +
           QStringLiteral(" to ") + QLatin1String(limits.max) + unit + QStringLiteral(".");
}

// The echo counts as a number, read as typed values are (a "," taken as "."): 25.5 and 25,500
// both answer 25.500.
bool echoes(const QString &reply, const QString &written)
{
    // The comparison is between parsed values, so a module reply that differs only in format still
    // confirms the write.
    return TextValue(reply) == TextValue(written);
}

} // namespace

frmCJM::frmCJM() : EditorWindow(QStringLiteral("frmCJM"), 1040)
{
    Label1 = CaptionLabel(this, "Label1", "CJC Sensor(CJM) Settings");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = CaptionLabel(this, "Label2", "CJM Temp.");
    Label3 = CaptionLabel(this, "Label3", "CJM Voltage");
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    // Both boxes are right-aligned and capped at the width of ten digits plus a 12-pixel margin.
    for (QLineEdit *box : {Text1, Text2}) {
        box->setAlignment(Qt::AlignRight);
        box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) +
                             12);
    }
    Text1->setAccessibleName(Label2->text());
    Text2->setAccessibleName(Label3->text());
    Label2->setBuddy(Text1);
    Label3->setBuddy(Text2);
    lblUnit1 = CaptionLabel(this, "lblUnit1", "degC");
    lblUnit2 = CaptionLabel(this, "lblUnit2", "V");
    // The limit captions start empty; CJM() fills them each time the window opens.
    lblTempMin = CaptionLabel(this, "lblTempMin");
    lblTempMax = CaptionLabel(this, "lblTempMax");
    lblVolMin = CaptionLabel(this, "lblVolMin");
    lblVolMax = CaptionLabel(this, "lblVolMax");
    // The lower limits are right-aligned so that they sit against their "<" sign.
    for (QLabel *limit : {lblTempMin, lblVolMin})
        limit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label5 = CaptionLabel(this, "Label5", "<");
    Label6 = CaptionLabel(this, "Label6", "<");
    Label4 = CaptionLabel(this, "Label4", "<");
    Label7 = CaptionLabel(this, "Label7", "<");
    cmdUp = PushButton(this, "cmdUp", "Upload");
    SetTag(cmdUp, 2027);
    cmdDown = PushButton(this, "cmdDown", "Download");
    SetTag(cmdDown, 2028);
    cmdExit = PushButton(this, "cmdExit", "Exit");

    // min < value unit < max, one row per value.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    // Each row ties one value to its seven grid columns: caption, min, "<", box, unit, "<", max.
    const struct
    {
        QLabel *caption, *min, *less1;
        QLineEdit *box;
        QLabel *unit, *less2, *max;
    } rows[] = {{Label2, lblTempMin, Label5, Text1, lblUnit1, Label6, lblTempMax},
                {Label3, lblVolMin, Label4, Text2, lblUnit2, Label7, lblVolMax}};
    int r = 0;
    for (const auto &row : rows) {
        grid->addWidget(row.caption, r, 0);
        grid->addWidget(row.min, r, 1);
        grid->addWidget(row.less1, r, 2);
        grid->addWidget(row.box, r, 3);
        grid->addWidget(row.unit, r, 4);
        grid->addWidget(row.less2, r, 5);
        grid->addWidget(row.max, r, 6);
        ++r;
    }
    grid->setColumnMinimumWidth(0, 100);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdUp);
    buttons->addWidget(cmdDown);
    buttons->addWidget(cmdExit);
    auto *page = new QVBoxLayout(this);
    page->addWidget(Label1);
    page->addSpacing(6);
    page->addLayout(grid);
    page->addSpacing(6);
    page->addLayout(buttons);
    // The window takes its layout's size hint and cannot be resized.
    page->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdUp, &QPushButton::clicked, this, &frmCJM::cmdUp_Click);
    connect(cmdDown, &QPushButton::clicked, this, &frmCJM::cmdDown_Click);
    TalkingButtons::Of(*this).Add({cmdUp, cmdDown});
    connect(cmdExit, &QPushButton::clicked, this, &frmCJM::cmdExit_Click);

    // Load
    ApplyResCaptions(this);
}

void frmCJM::CJM()
{
    // When the module is not free, the window is never created or shown.
    if (!ModuleFree())
        return;
    frmCJM &window = Forms::get<frmCJM>();
    window.PlaceOnMain();
    // The captions show the limit text unparsed, the same text limitMessage quotes.
    window.lblTempMin->setText(QLatin1String(CjmTempLimits.min));
    window.lblTempMax->setText(QLatin1String(CjmTempLimits.max));
    window.lblVolMin->setText(QLatin1String(CjmVoltLimits.min));
    window.lblVolMax->setText(QLatin1String(CjmVoltLimits.max));
    // Nothing is shown unless both values were read.
    bool read = false;
    {
        // The present link: the command is enabled only while it is up.
        EditorCommand command(window);
        // When the command is refused, read stays false and the window is unloaded without being
        // shown. The block ends before ShowModal, so the command lives only for the read.
        if (command) {
            // The main window is made the communication form before the first exchange.
            G.CommForm = &Forms::get<frmMain>();
            read = window.readValues();
            if (!read)
                MsgBox(LoadResString(3004), MsgIcon::Critical, CjmTitle);
        }
    }
    if (read)
        ShowModal(window);
    // Reached whether or not the window was shown.
    Forms::unload<frmCJM>();
}

bool frmCJM::readValues()
{
    QString reply;
    // The temperature is read first. If that read fails, the voltage box is left untouched and the
    // result is false.
    if (!DataRead(Item::CjmTemp, 0, reply))
        return false;
    // The reply is shown in the same form that a later Download writes.
    Text1->setText(ValueText(MeasuredValue(reply)));
    if (!DataRead(Item::CjmVolt, 0, reply))
        return false;
    Text2->setText(ValueText(MeasuredValue(reply)));
    return true;
}

void frmCJM::cmdUp_Click()
{
    EditorCommand command(*this);
    if (!command)
        return;
    // OpenLink failing closes the editor without a further message.
    if (!OpenLink()) {
        close(); // CommOpen has told why
        return;
    }
    // A failed re-read reports the error and closes the window. The boxes may then hold a new
    // temperature beside an old voltage.
    if (!readValues()) {
        MsgBox(LoadResString(3004), MsgIcon::Critical, CjmTitle);
        close();
    }
}

// Any text may stand in the boxes: what is written is its value, reformatted ("25.5°" writes
// 25.500, text with no number counts as 0 and fails the range).
bool frmCJM::checkValues()
{
    // The temperature is checked before the voltage, so at most one message appears per attempt.
    if (!withinLimits(Text1->text(), CjmTempLimits)) {
        MsgBox(limitMessage(CjmTempLimits), MsgIcon::Exclamation, QStringLiteral("CJM Temp Check"));
        return false;
    }
    if (!withinLimits(Text2->text(), CjmVoltLimits)) {
        MsgBox(limitMessage(CjmVoltLimits), MsgIcon::Exclamation,
               QStringLiteral("CJM Voltage Check"));
        return false;
    }
    return true;
}

void frmCJM::cmdDown_Click()
{
    // Out-of-range values are refused before the confirmation dialog is shown.
    if (!checkValues())
        return;
    frmDialog::Dialog(QStringLiteral("Starting download for CJM Setting."));
    // The download continues only if the dialog left G.DialogOk set.
    if (!G.DialogOk)
        return;
    EditorCommand command(*this);
    if (!command)
        return;
    if (!OpenLink()) {
        close(); // CommOpen has told why
        return;
    }
    // Any false result from download() gives the download-failure message and closes the window.
    if (!RunDownload([this] { return download(); })) {
        MsgBox(LoadResString(3003), MsgIcon::Critical, CjmTitle);
        close();
    }
}

bool frmCJM::download()
{
    QString reply;
    // CjmTemp keeps what was sent even when the module refuses it; CjmVolt only follows a
    // temperature the module took.
    G.CjmTemp = writtenText(Text1->text());
    // If the write fails or its echo differs, the function stops here and the voltage is not
    // written.
    if (!ParameterWrite(Item::CjmTemp, G.CjmTemp, reply) ||
        !EchoConfirmed(echoes(reply, G.CjmTemp)))
        return false;
    G.CjmVolt = writtenText(Text2->text());
    // The voltage is stored in G.CjmVolt before its write, so it is kept even if this write fails.
    return ParameterWrite(Item::CjmVolt, G.CjmVolt, reply) &&
           EchoConfirmed(echoes(reply, G.CjmVolt));
}

void frmCJM::cmdExit_Click()
{
    close();
}
