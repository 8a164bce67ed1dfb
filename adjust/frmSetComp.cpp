/*
 * Builds and drives the compensation window of a K6 module: a channel picker, three request
 * buttons and two live value labels. SetComp opens nothing while a ModuleCommand runs; otherwise
 * it selects channel 1, sets buttons and units through channelSetup and shows the window modally.
 * Its activation starts the inherited live loop, whose ReadPass reads the real and the raw value
 * of the channel in the box on each pass. A channel change calls EndWait so that the next pass
 * reads the new channel at once. Each request button hands its write to Request, so the write runs
 * between two readings and never inside one.
 */
#include "adjust/frmSetComp.h"

#include "adjust/AdjustRules.h"
#include "app/TalkingButtons.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "base/Twips.h"
#include "base/Widgets.h"
#include "connection/DisplayRules.h"
#include "link/ItemMap.h"
#include "link/ModuleCommand.h"
#include "link/TxtBus.h"
#include "model/Globals.h"
#include "panels/AnalogPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The fixed number of channels offered: the constructor fills the box with 1 to 8, and step wraps
// at both ends against this count.
constexpr int Channels = 8;

} // namespace

// Builds the layout only. The window first talks to the module at its activation, not here.
frmSetComp::frmSetComp() : AdjustWindow(QStringLiteral("frmSetComp"))
{
    setWindowTitle(QStringLiteral("Compensation"));
    lblTitle = CaptionLabel(this, "lblTitle", QStringLiteral("Compensation"));
    QFont title = lblTitle->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.2);
    lblTitle->setFont(title);

    Frame1 = GroupFrame(this, "Frame1");
    Label2 = CaptionLabel(Frame1, "Label2", QStringLiteral("Channel"));
    cboChannel = new QComboBox(Frame1);
    cboChannel->setObjectName(QStringLiteral("cboChannel"));
    cboChannel->setEditable(false);
    cboChannel->setMinimumWidth(TwipsToPixels(900, this));
    Label2->setBuddy(cboChannel);
    cmdPrev = PushButton(Frame1, "cmdPrev", "Prev.");
    cmdNext = PushButton(Frame1, "cmdNext", "Next");
    auto *channelRow = new QHBoxLayout(Frame1);
    channelRow->addWidget(Label2);
    channelRow->addWidget(cboChannel);
    channelRow->addSpacing(TwipsToPixels(120, this));
    channelRow->addWidget(cmdPrev);
    channelRow->addWidget(cmdNext);

    Frame2 = GroupFrame(this, "Frame2");
    cmd0 = PushButton(Frame2, "cmd0", "0%");
    cmd100 = PushButton(Frame2, "cmd100", "100%");
    cmdReset = PushButton(Frame2, "cmdReset", "Reset");
    auto *requestRow = new QHBoxLayout(Frame2);
    requestRow->addWidget(cmd0);
    requestRow->addWidget(cmd100);
    requestRow->addStretch(1);
    requestRow->addWidget(cmdReset);

    Frame3 = GroupFrame(this, "Frame3");
    lblInput = CaptionLabel(Frame3, "lblInput", QStringLiteral("Input Real"));
    lblInputreal = ReadingLabel(Frame3, "lblInputreal");
    lblUnit1 = CaptionLabel(Frame3, "lblUnit1");
    lblRaw = CaptionLabel(Frame3, "lblRaw", QStringLiteral("Raw Real"));
    lblRawreal = ReadingLabel(Frame3, "lblRawreal");
    lblUnit2 = CaptionLabel(Frame3, "lblUnit2");
    auto *values = new QGridLayout(Frame3);
    values->addWidget(lblInput, 0, 0);
    values->addWidget(lblInputreal, 0, 1);
    values->addWidget(lblUnit1, 0, 2);
    values->addWidget(lblRaw, 1, 0);
    values->addWidget(lblRawreal, 1, 1);
    values->addWidget(lblUnit2, 1, 2);
    values->setColumnMinimumWidth(2, TwipsToPixels(600, this));
    values->setColumnStretch(1, 1);

    Frame4 = GroupFrame(this, "Frame4");
    cmdExit = PushButton(Frame4, "cmdExit", "Exit");
    auto *exitRow = new QHBoxLayout(Frame4);
    exitRow->addStretch(1);
    exitRow->addWidget(cmdExit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->addWidget(Frame3);
    layout->addWidget(Frame4);
    // With a fixed size, the window follows its content, so hiding cmd100 or widening cmd0 in
    // channelSetup reshapes it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The item texts are the channel numbers themselves, so channel() reads them back with toInt,
    // and index ch - 1 selects channel ch.
    for (int ch = 1; ch <= Channels; ++ch)
        cboChannel->addItem(QString::number(ch));

    connect(cmdPrev, &QPushButton::clicked, this, &frmSetComp::cmdPrev_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmSetComp::cmdNext_Click);
    // activated fires only on a pick by the user, not on setCurrentIndex; step and SetComp
    // therefore call channelSetup themselves.
    connect(cboChannel, &QComboBox::activated, this, &frmSetComp::cboChannel_Click);
    connect(cmd0, &QPushButton::clicked, this, &frmSetComp::cmd0_Click);
    connect(cmd100, &QPushButton::clicked, this, &frmSetComp::cmd100_Click);
    connect(cmdReset, &QPushButton::clicked, this, &frmSetComp::cmdReset_Click);
    // Only the three request buttons are added to the window's TalkingButtons; the channel buttons
    // and Exit are not.
    TalkingButtons::Of(*this).Add({cmd0, cmd100, cmdReset});
    connect(cmdExit, &QPushButton::clicked, this, &frmSetComp::cmdExit_Click);
}

// Parses the text of the box: 1 to 8 while it holds its items, and 0 if it were empty.
int frmSetComp::channel() const
{
    return cboChannel->currentText().toInt();
}

void frmSetComp::SetComp()
{
    // While another command holds the module, only the busy notice is shown and the window does
    // not open.
    if (ModuleCommand::Running()) {
        if (frmMain *main = Forms::ifLoaded<frmMain>())
            main->ShowNotice(ModuleCommand::BusyText());
        return;
    }
    // Offsets of 90 and 1800 twips from the main window's position, converted to pixels for the
    // main window.
    if (frmMain *main = Forms::ifLoaded<frmMain>())
        move(main->pos() + QPoint(TwipsToPixels(90, main), TwipsToPixels(1800, main)));
    // Every opening starts at channel 1, whatever was picked when the window last closed.
    // channelSetup must follow, because setCurrentIndex emits no activated.
    cboChannel->setCurrentIndex(0);
    channelSetup();
    ShowModal(*this);
}

// The request buttons and units of the channel in the box.
void frmSetComp::channelSetup()
{
    const int ch = channel();
    // A channel of group 3 gets a single wide Line Res. button: cmd0 still sends request 1, as it
    // does for 0 %, and cmd100 is hidden.
    const bool lineResistance = G.ChGroup[std::size_t(ch)] == 3;
    cmd0->setText(lineResistance ? QStringLiteral("Line Res.") : QStringLiteral("0%"));
    cmd0->setFixedWidth(TwipsToPixels(lineResistance ? 2425 : 1095, this));
    if (!lineResistance)
        cmd100->setText(QStringLiteral("100%"));
    cmd100->setVisible(!lineResistance);

    // The units the K6 panel last showed beside the channel's values; before the panel has shown
    // any, the units it would show for the channel's type.
    const AnalogPanel *panel = Forms::ifLoaded<frmK6>();
    QString real = panel ? panel->lblUnit1(ch)->text() : QString();
    QString raw = panel ? panel->lblUnit2(ch)->text() : QString();
    // The type code is used only when both labels are empty; if either has text, the panel's pair
    // is kept as it is.
    if (real.isEmpty() && raw.isEmpty()) {
        const int code = G.ChTypeCode[std::size_t(ch)];
        // RealValue and RawValue are called with an empty payload here only for their unit field.
        real = RealValue(KindK6, code, QString()).unit;
        raw = RawValue(KindK6, code, QString()).unit;
    }
    lblUnit1->setText(real);
    lblUnit2->setText(raw);
    // The values on view belong to the channel before; once the loop has ended nothing reads the
    // new one, and they would stand beside its number and units.
    if (!Reading()) {
        lblInputreal->clear();
        lblRawreal->clear();
    }
}

void frmSetComp::step(int by)
{
    EndWait(); // the next pass reads the new channel at once
    // Wraps around: from channel 1, step(-1) gives 0, which becomes 8; from channel 8, step(+1)
    // gives 9, which becomes 1.
    int ch = channel() + by;
    if (ch < 1)
        ch = Channels;
    else if (ch > Channels)
        ch = 1;
    // setCurrentIndex raises no activated signal, so channelSetup is called directly.
    cboChannel->setCurrentIndex(ch - 1);
    channelSetup();
}

void frmSetComp::cmdPrev_Click()
{
    step(-1);
}

void frmSetComp::cmdNext_Click()
{
    step(+1);
}

void frmSetComp::cboChannel_Click()
{
    // As in step, the running wait ends, so the next ReadPass reads the picked channel without
    // waiting out the 500 ms.
    EndWait();
    channelSetup();
}

void frmSetComp::cmd0_Click()
{
    compRequest(1);
}

void frmSetComp::cmd100_Click()
{
    compRequest(2);
}

void frmSetComp::cmdReset_Click()
{
    compRequest(0);
}

// Item 21: the channel as two digits and the request (0 clear, 1 line resistance or 0 %, 2 100 %),
// for the channel in the box when the button was pressed.
void frmSetComp::compRequest(int request)
{
    // The channel and the data are captured at the press, so a channel change before the loop
    // carries out the write does not redirect it.
    const QString data = QString::number(request);
    Request([data, channel = int16_t(channel())] {
        QString reply;
        // One retry. The box appears only when both writes fail, and a successful reply is not
        // used.
        if (!ParameterWrite(Item::CompRequest, channel, data, reply) &&
            !ParameterWrite(Item::CompRequest, channel, data, reply))
            MsgBox(LoadResString(3003), MsgIcon::Critical, QStringLiteral("Compensation Request"));
    });
}

void frmSetComp::Form_Activate()
{
    // AdjLoopOn must be on before the loop starts, since driveWithCommand breaks off as soon as it
    // is false.
    G.AdjLoopOn = true;
    CompDataReading();
}

void frmSetComp::CompDataReading()
{
    // Returns only when the live loop ends: by Exit, by a failed reading or by a quiet end.
    RunLiveLoop();
}

bool frmSetComp::ReadPass()
{
    // The channel is taken once per pass, so the real and raw values of the pass come from the
    // same channel.
    const int ch = channel();
    QString payload;
    // A failed or refused read ends the pass. The labels keep their last text, and ReadingStopped
    // greys them out.
    if (!ReadValue(Item::RealValue, ch, payload))
        return false;
    // A channel changed during the reading is read afresh at once: its values never show under
    // another channel's number.
    if (ch == channel())
        lblInputreal->setText(AdjValueText(payload, false));
    if (!ReadValue(Item::RawValue, ch, payload))
        return false;
    if (ch == channel())
        lblRawreal->setText(AdjValueText(payload, false));
    return true;
}

void frmSetComp::ReadingStopped()
{
    // The units are greyed out together with the values, so a stale value and its unit read as
    // one.
    MarkReadingStopped({lblInputreal, lblUnit1, lblRawreal, lblUnit2});
}
