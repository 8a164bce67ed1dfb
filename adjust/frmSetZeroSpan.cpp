/*
 * Runs the setting window of one zero or span adjustment, opened from frmZeroSpan once AdjChannel
 * and AdjMode are set. SetZeroSpan copies those two values, sets the captions and units for the
 * mode, places the window below the channel window and disables that window's controls. It then
 * reads the present offset or coefficient and a first live value under a ModuleCommand of its own,
 * and only after that shows the window modally. Once the window is active, the inherited loop
 * refreshes the live value. OK converts the typed value and hands its write to Request, and the
 * module's reply replaces the offset or coefficient on view. ExitStep gives the channel window
 * back its controls.
 */
#include "adjust/frmSetZeroSpan.h"

#include "adjust/AdjustRules.h"
#include "adjust/frmZeroSpan.h"
#include "app/TalkingButtons.h"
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

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

// The captions set here are those of zero mode; SetZeroSpan rewrites them for the mode at each
// opening.
frmSetZeroSpan::frmSetZeroSpan() : AdjustWindow(QStringLiteral("frmSetZeroSpan"))
{
    Label1 = CaptionLabel(this, "Label1", QStringLiteral("Zero Adj. Setting"));
    QFont title = Label1->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.2);
    Label1->setFont(title);

    Frame1 = GroupFrame(this, "Frame1");
    lblInput = CaptionLabel(Frame1, "lblInput", QStringLiteral("Input Real"));
    lblInputreal = ReadingLabel(Frame1, "lblInputreal");
    lblUnit3 = CaptionLabel(Frame1, "lblUnit3");
    lblRet = CaptionLabel(Frame1, "lblRet", QStringLiteral("Offset data"));
    lblRetdata = ReadingLabel(Frame1, "lblRetdata");
    lblUnit1 = CaptionLabel(Frame1, "lblUnit1");
    lblReal = CaptionLabel(Frame1, "lblReal", QStringLiteral("Real data"));
    txtReal = new QLineEdit(Frame1);
    txtReal->setObjectName(QStringLiteral("txtReal"));
    txtReal->setAlignment(Qt::AlignRight);
    // Caps the entry at 20 characters; RealEntry still refuses anything that is not a plain
    // number.
    txtReal->setMaxLength(20);
    lblReal->setBuddy(txtReal);
    lblUnit2 = CaptionLabel(Frame1, "lblUnit2");
    auto *rows = new QGridLayout(Frame1);
    // Each row is caption, value and unit, placed in grid columns 0 to 2.
    const QList<std::array<QWidget *, 3>> grid{{lblInput, lblInputreal, lblUnit3},
                                               {lblRet, lblRetdata, lblUnit1},
                                               {lblReal, txtReal, lblUnit2}};
    for (int row = 0; row < grid.size(); ++row) {
        for (int column = 0; column < 3; ++column)
            rows->addWidget(grid[row][std::size_t(column)], row, column);
    }
    rows->setColumnMinimumWidth(2, TwipsToPixels(600, this));
    rows->setColumnStretch(1, 1);

    Frame2 = GroupFrame(this, "Frame2");
    cmdOK = new QPushButton(QStringLiteral("OK"), Frame2);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true); // Enter in the entry box sends the value
    cmdExit = PushButton(Frame2, "cmdExit", "Exit");
    auto *buttons = new QHBoxLayout(Frame2);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdExit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmSetZeroSpan::cmdOK_Click);
    // Only OK is added to TalkingButtons; Exit is not.
    TalkingButtons::Of(*this).Add({cmdOK});
    connect(cmdExit, &QPushButton::clicked, this, &frmSetZeroSpan::cmdExit_Click);
}

// A millivolt channel arrives in volts and is shown times 1000: a payload of 0.0125 shows as
// 12.500.
QString frmSetZeroSpan::shown(const QString &payload) const
{
    return AdjValueText(payload, IsMillivolt(m_unit));
}

void frmSetZeroSpan::SetZeroSpan()
{
    // Copied at opening, so a later change of AdjChannel or AdjMode does not redirect this
    // window's reads and writes.
    m_channel = G.AdjChannel;
    m_mode = G.AdjMode;
    QPointer<frmZeroSpan> channels = &Forms::get<frmZeroSpan>();

    // Directly below the channel window, same left edge. A window's frame is known only once it is
    // on view, and a position given before that lands on its inside, which would put this
    // window's title bar over the channel window's bottom row. So the inside is placed where a
    // frame like the channel window's own puts it.
    const QRect above = channels->frameGeometry();
    const QPoint inset = channels->geometry().topLeft() - above.topLeft();
    // adjustSize runs first, so size() already holds the final fixed size when the geometry is
    // set.
    adjustSize();
    setGeometry(QRect(QPoint(above.left(), above.top() + above.height()) + inset, size()));
    // Disabled before any read, so the channel window can start nothing while this window prepares
    // or is shown.
    channels->SetChannelControlsEnabled(false);

    const bool span = m_mode == 1;
    Label1->setText(span ? QStringLiteral("Span Adj. Setting")
                         : QStringLiteral("Zero Adj. Setting"));
    setWindowTitle(Label1->text());
    lblReal->setText(QStringLiteral("Real data"));
    lblRet->setText(span ? QStringLiteral("Span coefficient") : QStringLiteral("Offset data"));
    // The unit follows the current kind and the channel's type code: a UT5 channel with type code
    // 5 gives mV, and one with code 20 gives degC.
    m_unit = AdjUnit(G.curKind(), G.ChTypeCode[std::size_t(m_channel)]);
    // An empty unit only gives a warning; the window still opens, with blank unit labels.
    if (m_unit.isEmpty())
        MsgBox(QStringLiteral("No Model"), MsgIcon::None, QStringLiteral("Type set"));
    // In span mode the coefficient's unit is %, while the other two labels keep the channel's
    // unit.
    lblUnit1->setText(span ? QStringLiteral("%") : m_unit);
    lblUnit2->setText(m_unit);
    lblUnit3->setText(m_unit);

    // self is checked after prepare, because the window may be destroyed while the preparing reads
    // run.
    QPointer<frmSetZeroSpan> self(this);
    const bool ready = prepare();
    if (!self)
        return; // Exit was asked for while the preparing reads ran
    // When a preparing read fails, the window stays unshown and the channel window gets its
    // controls back.
    if (!ready) {
        if (channels)
            channels->SetChannelControlsEnabled(true);
        return;
    }
    ShowModal(*this);
}

bool frmSetZeroSpan::prepare()
{
    // This command is held only for the preparing reads and is released on return, before
    // ShowModal; the live loop takes its own later.
    ModuleCommand command;
    if (!command)
        return false;
    const bool ready = prepareReads();
    // A quiet end during the reads closes every calibration window and counts as not ready,
    // whatever prepareReads returned.
    if (ModuleCommand::Cancelled()) {
        EndAdjustmentQuietly();
        return false;
    }
    return ready;
}

// The module's present offset or coefficient (one retry), then a first live value.
bool frmSetZeroSpan::prepareReads()
{
    const int16_t item = m_mode == 1 ? Item::SpanCoefficient : Item::ZeroOffset;
    const auto channel = int16_t(m_channel);
    QString payload;
    // The second ReadValue runs only when the first fails; if both fail, the window is not shown.
    if (!ReadValue(item, channel, payload) && !ReadValue(item, channel, payload))
        return false;
    // The coefficient is a ratio: never scaled.
    lblRetdata->setText(m_mode == 1 ? AdjValueText(payload, false) : shown(payload));
    // The first live value gets no retry.
    if (!ReadValue(Item::RealValue, channel, payload))
        return false;
    lblInputreal->setText(shown(payload));
    return true;
}

void frmSetZeroSpan::Form_Activate()
{
    // AdjLoopOn is set before RunLiveLoop, whose loop ends at once while it is false.
    G.AdjLoopOn = true;
    DataReading();
}

void frmSetZeroSpan::DataReading()
{
    RunLiveLoop();
}

bool frmSetZeroSpan::ReadPass()
{
    QString payload;
    // Reads m_channel, which is fixed for the life of the window, so no channel check is needed
    // here as there is in the compensation window.
    if (!ReadValue(Item::RealValue, m_channel, payload))
        return false;
    lblInputreal->setText(shown(payload));
    return true;
}

void frmSetZeroSpan::ReadingStopped()
{
    // lblRetdata stays enabled: it shows the module's last answer, not a live value.
    MarkReadingStopped({lblInputreal, lblUnit3});
}

void frmSetZeroSpan::cmdOK_Click()
{
    // An empty entry counts as 0 and shows it, so OK on an empty box sends a true value of 0.
    if (txtReal->text().isEmpty())
        txtReal->setText(QStringLiteral("0"));
    const std::optional<double> real = RealEntry(txtReal->text());
    if (!real) {
        // Never a calibration to a value the engineer did not mean.
        MsgBox(LoadResString(4200), MsgIcon::Information, LoadResString(2043));
        txtReal->setFocus();
        txtReal->selectAll();
        return;
    }
    // A millivolt entry goes out in volts: 12.5 typed becomes 0.0125 before ValueText formats it.
    const double value = IsMillivolt(m_unit) ? *real / 1000.0 : *real;
    // The channel and the text are captured at the press; Request either queues the write for the
    // loop or carries it out at once.
    Request([this, channel = int16_t(m_channel), text = ValueText(value)] {
        sendAdjustment(channel, text);
    });
}

// The module answers a zero or span write with the new offset or coefficient.
void frmSetZeroSpan::sendAdjustment(int16_t channel, const QString &value)
{
    const int16_t item = m_mode == 1 ? Item::SpanCoefficient : Item::ZeroOffset;
    QString reply;
    // One retry. On success the reply, which is the module's new offset or coefficient, replaces
    // the shown one and is scaled the same way as in the preparing read.
    if (ParameterWrite(item, channel, value, reply) ||
        ParameterWrite(item, channel, value, reply)) {
        lblRetdata->setText(m_mode == 1 ? AdjValueText(reply, false) : shown(reply));
        return;
    }
    // Both writes failed: the shown offset or coefficient stays as it was.
    MsgBox(LoadResString(m_mode == 1 ? 3011 : 3010), MsgIcon::Critical, LoadResString(2043));
}

// The channel window is usable again as this window closes.
void frmSetZeroSpan::ExitStep()
{
    // Nothing is done when the channel window is not loaded.
    if (frmZeroSpan *channels = Forms::ifLoaded<frmZeroSpan>())
        channels->SetChannelControlsEnabled(true);
}
