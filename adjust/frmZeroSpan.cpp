/*
 * Builds the channel window of zero and span adjustment, from which the setting window opens.
 * ZeroSpan opens nothing while a ModuleCommand runs; otherwise it fills the channel box for the
 * current kind, enables the controls according to that count and shows the window modally. Zero
 * opens the setting window at once. Span first reads the channel's adjustment state under a
 * ModuleCommand and opens the setting window only when that state is not 0. Reset writes 0 to the
 * same state. Each of these three stores the channel in AdjChannel before the setting window or
 * the exchange uses it.
 */
#include "adjust/frmZeroSpan.h"

#include "adjust/AdjustWindow.h"
#include "adjust/frmSetZeroSpan.h"
#include "app/TalkingButtons.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "base/Twips.h"
#include "base/Widgets.h"
#include "link/ItemMap.h"
#include "link/ModuleCommand.h"
#include "link/TxtBus.h"
#include "model/Globals.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The title of this window's message boxes: the same resource the window's tag and title label
// use.
QString adjTitle()
{
    return LoadResString(2043);
}

} // namespace

frmZeroSpan::frmZeroSpan()
{
    setObjectName(QStringLiteral("frmZeroSpan"));
    SetTag(this, 2043);
    setWindowTitle(QStringLiteral("Zero/Span Adj."));
    // Only a title and a close button in the frame; the close button goes through reject.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    Label1 = CaptionLabel(this, "Label1", QStringLiteral("Zero/Span Adj."), 2043);
    QFont title = Label1->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.2);
    Label1->setFont(title);

    Frame2 = GroupFrame(this, "Frame2");
    Label2 = CaptionLabel(Frame2, "Label2", QStringLiteral("Channel"), 2000);
    cboChannel = new QComboBox(Frame2);
    cboChannel->setObjectName(QStringLiteral("cboChannel"));
    cboChannel->setEditable(false);
    cboChannel->setMinimumWidth(TwipsToPixels(900, this));
    Label2->setBuddy(cboChannel);
    cmdPrev = PushButton(Frame2, "cmdPrev", "Prev.");
    cmdNext = PushButton(Frame2, "cmdNext", "Next");
    auto *channelRow = new QHBoxLayout(Frame2);
    channelRow->addWidget(Label2);
    channelRow->addWidget(cboChannel);
    channelRow->addSpacing(TwipsToPixels(120, this));
    channelRow->addWidget(cmdPrev);
    channelRow->addWidget(cmdNext);

    Frame3 = GroupFrame(this, "Frame3");
    cmdZero = PushButton(Frame3, "cmdZero", "Zero");
    cmdSpan = PushButton(Frame3, "cmdSpan", "Span");
    cmdReset = PushButton(Frame3, "cmdReset", "Reset");
    auto *actionRow = new QHBoxLayout(Frame3);
    actionRow->addWidget(cmdZero);
    actionRow->addWidget(cmdSpan);
    actionRow->addWidget(cmdReset);

    // Exit lies in a layout of the dialog itself, outside the frames.
    cmdExit = PushButton(this, "cmdExit", "Exit");
    auto *exitRow = new QHBoxLayout;
    exitRow->addStretch(1);
    exitRow->addWidget(cmdExit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Frame2);
    layout->addWidget(Frame3);
    layout->addLayout(exitRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdPrev, &QPushButton::clicked, this, &frmZeroSpan::cmdPrev_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmZeroSpan::cmdNext_Click);
    connect(cmdZero, &QPushButton::clicked, this, &frmZeroSpan::cmdZero_Click);
    connect(cmdSpan, &QPushButton::clicked, this, &frmZeroSpan::cmdSpan_Click);
    connect(cmdReset, &QPushButton::clicked, this, &frmZeroSpan::cmdReset_Click);
    // Zero, Span and Reset are added to TalkingButtons; the channel buttons and Exit are not.
    TalkingButtons::Of(*this).Add({cmdZero, cmdSpan, cmdReset});
    connect(cmdExit, &QPushButton::clicked, this, &frmZeroSpan::cmdExit_Click);

    // Load
    ApplyResCaptions(this);
}

int frmZeroSpan::channelCount() const
{
    // UT5 has 16 channels, and K6 and UT8 have 8. Any other kind gives 0, which disables every
    // control but Exit in ZeroSpan and makes step do nothing.
    switch (G.curKind()) {
    case KindUt5:
        return 16;
    case KindK6:
    case KindUt8:
        return 8;
    default:
        return 0;
    }
}

int frmZeroSpan::channel() const
{
    // The item texts are 1 to count, so this is the channel number; an empty box gives 0.
    return cboChannel->currentText().toInt();
}

void frmZeroSpan::ZeroSpan()
{
    if (ModuleCommand::Running()) {
        // Opened from inside another command's wait, the window would hold that command up.
        if (frmMain *main = Forms::ifLoaded<frmMain>())
            main->ShowNotice(ModuleCommand::BusyText());
        return;
    }
    // Refilled at each opening, since the kind may differ from the last time; the pick starts at
    // channel 1.
    cboChannel->clear();
    const int count = channelCount();
    for (int ch = 1; ch <= count; ++ch)
        cboChannel->addItem(QString::number(ch));
    if (count > 0)
        cboChannel->setCurrentIndex(0);
    // A kind without analog channels offers nothing to adjust.
    for (QWidget *control : {static_cast<QWidget *>(cboChannel), static_cast<QWidget *>(cmdPrev),
                             static_cast<QWidget *>(cmdNext), static_cast<QWidget *>(cmdZero),
                             static_cast<QWidget *>(cmdSpan), static_cast<QWidget *>(cmdReset)})
        control->setEnabled(count > 0);
    // Exit is enabled separately, so the window can still be closed when the kind has no channels.
    cmdExit->setEnabled(true);
    if (frmMain *main = Forms::ifLoaded<frmMain>())
        move(main->pos() + QPoint(TwipsToPixels(90, main), TwipsToPixels(1800, main)));
    ShowModal(*this);
}

void frmZeroSpan::SetChannelControlsEnabled(bool enabled)
{
    // Unlike the loop in ZeroSpan, this one includes Exit, so while the controls are off reject
    // also ignores Escape and the frame's close button.
    for (QWidget *control : {static_cast<QWidget *>(cboChannel), static_cast<QWidget *>(cmdNext),
                             static_cast<QWidget *>(cmdPrev), static_cast<QWidget *>(cmdReset),
                             static_cast<QWidget *>(cmdZero), static_cast<QWidget *>(cmdSpan),
                             static_cast<QWidget *>(cmdExit)})
        control->setEnabled(enabled);
}

void frmZeroSpan::step(int by)
{
    const int count = channelCount();
    if (count == 0)
        return;
    // Wraps around: on 16 channels, Prev from 1 gives 16, and Next from 16 gives 1.
    int ch = channel() + by;
    if (ch < 1)
        ch = count;
    else if (ch > count)
        ch = 1;
    cboChannel->setCurrentIndex(ch - 1);
}

void frmZeroSpan::cmdPrev_Click()
{
    step(-1);
}

void frmZeroSpan::cmdNext_Click()
{
    step(+1);
}

void frmZeroSpan::cmdZero_Click()
{
    // SetZeroSpan reads AdjChannel and AdjMode at its start, so both must be set before
    // OpenZeroSpanSetting.
    G.AdjChannel = int16_t(channel());
    G.AdjMode = 0;
    OpenZeroSpanSetting();
}

void frmZeroSpan::cmdSpan_Click()
{
    G.AdjChannel = int16_t(channel());
    QPointer<frmZeroSpan> self(this);
    // No second press, and no Exit, lands in the read.
    SetChannelControlsEnabled(false);
    // The window may be destroyed while the read runs, hence the guard that follows.
    const std::optional<int> state = readAdjustmentState();
    if (!self)
        return; // unloaded by an Exit asked for meanwhile
    SetChannelControlsEnabled(true);
    if (!state)
        return; // not read (already told), or ended quietly
    // State 0 means the channel has no zero adjustment: the span is refused with a warning, and no
    // setting window opens.
    if (*state == 0) {
        MsgBox(LoadResString(3008), MsgIcon::Exclamation, adjTitle());
        return;
    }
    // Any state other than 0 opens the setting window in span mode.
    G.AdjMode = 1;
    OpenZeroSpanSetting();
}

// Item 17 of the channel: 0 when it has no zero adjustment. nullopt when it could not be read.
std::optional<int> frmZeroSpan::readAdjustmentState()
{
    // When the command cannot be taken, the result is nullopt and no box is shown.
    ModuleCommand command;
    if (!command)
        return std::nullopt;
    QString payload;
    std::optional<int> state;
    // OpenLink must succeed before the read; a failed open or a failed read leaves state empty.
    if (OpenLink() && DataRead(Item::ZeroSpanState, G.AdjChannel, payload))
        state = WholeNumber(payload).value_or(0); // a state that is no number is no adjustment
    // A quiet end discards any state that was read, closes the calibration windows and gives
    // nullopt.
    if (ModuleCommand::Cancelled()) {
        EndAdjustmentQuietly();
        return std::nullopt;
    }
    return state;
}

void frmZeroSpan::cmdReset_Click()
{
    G.AdjChannel = int16_t(channel());
    QPointer<frmZeroSpan> self(this);
    // The controls stay off during the write, so no second press and no Exit can land in it; they
    // come back on only if the window still exists.
    SetChannelControlsEnabled(false);
    resetAdjustment();
    if (self)
        SetChannelControlsEnabled(true);
}

void frmZeroSpan::resetAdjustment()
{
    ModuleCommand command;
    if (!command)
        return;
    if (OpenLink()) {
        // Writes 0 to the channel's item 17, the state that readAdjustmentState reads back as no
        // zero adjustment. One retry, with a box only when both writes fail.
        const QString data = QStringLiteral("0");
        QString reply;
        if (!ParameterWrite(Item::ZeroSpanState, G.AdjChannel, data, reply) &&
            !ParameterWrite(Item::ZeroSpanState, G.AdjChannel, data, reply))
            MsgBox(LoadResString(3009), MsgIcon::Critical, adjTitle());
    }
    if (ModuleCommand::Cancelled())
        EndAdjustmentQuietly();
    // Ending the command may unload this window (Exit asked for meanwhile): nothing after it.
}

void frmZeroSpan::cmdExit_Click()
{
    // Closes the modal window, and ZeroSpan then returns.
    accept();
}

void frmZeroSpan::reject()
{
    // The frame's close button and Escape are Exit, and like Exit unusable while the window's
    // controls are taken away (a setting window open, a read or write under way).
    if (cmdExit->isEnabled())
        QDialog::reject();
}

void OpenZeroSpanSetting()
{
    // unload follows each opening, whether the setting window was shown or its preparation failed.
    Forms::get<frmSetZeroSpan>().SetZeroSpan();
    // Unloaded already when Exit was asked for during the adjustment.
    Forms::unload<frmSetZeroSpan>();
}
