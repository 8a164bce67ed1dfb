/*
 * Sets each analog channel's input type and cold-junction switch for the KindUt5, KindUt8 and
 * KindK6 model kinds. TypeSet() records the kind, fills a channel list and that kind's name table
 * from the analog panel's captions, and shows the window modally while G.TypeFilling keeps the
 * handlers quiet. Picking a type, or pasting one from the G.TypeClip* buffer, writes the panel
 * captions and the channel's G.ChGroup, G.ChSub, G.ChTypeCode and G.ChCjcSw. Download sends the
 * shown channel's stored code and, for KindUt5 and KindUt8, its switch. Each write is checked
 * against the module's echo.
 */
#include "editors/frmType.h"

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
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString TypeDownloadTitle = QStringLiteral("Type Download");

// The first thermocouple in each kind's table; the K6 kind has none.
constexpr int Ut5FirstThermocouple = 7;
// In the KindUt8 table only position 0 is not a thermocouple.
constexpr int Ut8FirstThermocouple = 1;
// K6: resistance thermometers (group 3) come first, then the resistance ranges (group 4).
constexpr int K6FirstResistance = 6;

// Copies a fixed array of names into a list that both fills the combo and answers indexOf.
template <std::size_t N> QStringList toList(const std::array<QString, N> &names)
{
    return QStringList(names.begin(), names.end());
}

} // namespace

frmType::frmType() : EditorWindow(QStringLiteral("frmType"), 2041)
{
    Frame3 = new QFrame(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    Label4 = CaptionLabel(Frame3, "Label4", "Type Setting", 2041);
    QFont heading = Label4->font();
    heading.setBold(true);
    Label4->setFont(heading);

    Frame2 = new QFrame(Frame3);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    Label1 = CaptionLabel(Frame2, "Label1", "Channel", 2000);
    cboChannel = new QComboBox(Frame2);
    cboChannel->setObjectName(QStringLiteral("cboChannel"));
    cboChannel->setMinimumContentsLength(3);
    Label1->setBuddy(cboChannel);
    cmdPrev = PushButton(Frame2, "cmdPrev", "Prev.");
    cmdNext = PushButton(Frame2, "cmdNext", "Next");

    Label2 = CaptionLabel(Frame2, "Label2", "Input Type", 2033);
    cboType = new QComboBox(Frame2);
    cboType->setObjectName(QStringLiteral("cboType"));
    cboType->setMinimumContentsLength(14);
    cboType->setMaxVisibleItems(20);
    Label2->setBuddy(cboType);

    Label5 = CaptionLabel(Frame2, "Label5", "CJC SW", 3006);
    // The switch group is drawn flat so that only its two radio buttons show.
    Frame1 = GroupFrame(Frame2, "Frame1");
    Frame1->setFlat(true);
    auto *options = new QHBoxLayout(Frame1);
    options->setContentsMargins(0, 0, 0, 0);
    const char *optionCaptions[] = {"OFF", "ON"};
    // Button k is 0 for OFF and 1 for ON. This is the same number G.ChCjcSw stores.
    for (int k = 0; k < 2; ++k) {
        m_optCjmSw[std::size_t(k)] =
            OptionButton(Frame1, ArrayName("optCjmSw", k), QLatin1String(optionCaptions[k]));
        options->addWidget(m_optCjmSw[std::size_t(k)]);
        // clicked fires only for a user click, so selectCjmSw calls the handler itself.
        connect(m_optCjmSw[std::size_t(k)], &QRadioButton::clicked, this,
                [this, k] { optCjmSw_Click(k); });
    }
    options->addStretch(1);

    auto *grid = new QGridLayout(Frame2);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(cboChannel, 0, 1);
    auto *navigation = new QHBoxLayout;
    navigation->addWidget(cmdPrev);
    navigation->addWidget(cmdNext);
    navigation->addStretch(1);
    grid->addLayout(navigation, 0, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(cboType, 1, 1, 1, 2);
    grid->addWidget(Label5, 2, 0);
    grid->addWidget(Frame1, 2, 1, 1, 2);
    grid->setColumnStretch(2, 1);

    cmdCopy = PushButton(Frame3, "cmdCopy", "Copy");
    cmdPaste = PushButton(Frame3, "cmdPaste", "Paste");
    cmdDownload = PushButton(this, "cmdDownload", "Download");
    cmdExit = PushButton(this, "cmdExit", "Exit");

    auto *frame3 = new QVBoxLayout(Frame3);
    frame3->addWidget(Label4);
    frame3->addWidget(Frame2);
    auto *clip = new QHBoxLayout;
    clip->addWidget(cmdCopy);
    clip->addWidget(cmdPaste);
    clip->addStretch(1);
    frame3->addLayout(clip);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdDownload);
    buttons->addWidget(cmdExit);
    auto *page = new QVBoxLayout(this);
    page->addWidget(Frame3);
    page->addLayout(buttons);
    page->setSizeConstraint(QLayout::SetFixedSize);

    // activated fires only for user picks, so setCurrentIndex never reaches these handlers.
    connect(cboChannel, &QComboBox::activated, this, &frmType::cboChannel_Click);
    connect(cboType, &QComboBox::activated, this, &frmType::cboType_Click);
    connect(cmdPrev, &QPushButton::clicked, this, &frmType::cmdPrev_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmType::cmdNext_Click);
    connect(cmdCopy, &QPushButton::clicked, this, &frmType::cmdCopy_Click);
    connect(cmdPaste, &QPushButton::clicked, this, &frmType::cmdPaste_Click);
    connect(cmdDownload, &QPushButton::clicked, this, &frmType::cmdDownload_Click);
    TalkingButtons::Of(*this).Add({cmdDownload});
    connect(cmdExit, &QPushButton::clicked, this, &frmType::cmdExit_Click);

    // Load
    ApplyResCaptions(this);
    cboChannel->setAccessibleName(Label1->text());
    cboType->setAccessibleName(Label2->text());
    Frame1->setAccessibleName(Label5->text());
}

void frmType::TypeSet()
{
    if (!ModuleFree())
        return;
    frmType &window = Forms::get<frmType>();
    // While this is true, cboType_Click and optCjmSw_Click return at once. Filling therefore
    // checks radio buttons without touching captions or G.ChCjcSw.
    G.TypeFilling = true;
    window.PlaceOnMain();
    window.m_kind = G.curKind();
    // KindK6 has no cold-junction switch, so its group and caption are hidden.
    if (window.m_kind == KindK6) {
        window.Frame1->hide();
        window.Label5->hide();
    }
    // Without a panel for the kind nothing can be shown. The flag is cleared before the window is
    // unloaded.
    if (!AnalogPanelOfKind(window.m_kind)) {
        G.TypeFilling = false;
        Forms::unload<frmType>();
        MsgBox(QStringLiteral("No Model"), MsgIcon::None, QStringLiteral("Type set"));
        return;
    }
    window.fill();
    window.OpeDisable();
    // Cleared before ShowModal so that user picks are handled.
    G.TypeFilling = false;
    ShowModal(window);
    Forms::unload<frmType>();
}

void frmType::fill()
{
    const int n = channelCount();
    for (int ch = 1; ch <= n; ++ch)
        cboChannel->addItem(QString::number(ch));
    // Channel numbers run from 1, and the combo index is the number minus 1. A G.SelChannel
    // outside 1..n, such as 20 for a 16-channel kind, starts at channel 1.
    const int start = G.SelChannel >= 1 && G.SelChannel <= n ? G.SelChannel : 1;
    cboChannel->setCurrentIndex(start - 1);

    // KindUt5 uses G.VoltTcNames, KindUt8 G.WideVoltTcNames, and every other kind, KindK6
    // included, G.RtdResNames.
    switch (m_kind) {
    case KindUt5:
        m_names = toList(G.VoltTcNames);
        break;
    case KindUt8:
        m_names = toList(G.WideVoltTcNames);
        break;
    default:
        m_names = toList(G.RtdResNames);
        break;
    }
    cboType->addItems(m_names);

    // A channel whose caption names no type of the table (nothing read yet, or a code this
    // program does not know) shows no type, and its code is left as it is: Download then refuses
    // until the user picks one, so an unknown type is never written over unseen.
    const QString caption = typeCaption(start)->text();
    const int pos = position(caption);
    // position() returns the table size for a missing name, so pos < size means the name was
    // found.
    const bool known = !caption.isEmpty() && pos < m_names.size();
    cboType->setCurrentIndex(known ? pos : -1);
    // The switch is restored only for a thermocouple. A caption of "OFF" selects 0, and any other
    // text selects 1.
    if (known && switchCaption(start) && isThermocouple(pos))
        selectCjmSw(switchCaption(start)->text() == QLatin1String("OFF") ? 0 : 1);
}

int frmType::channelCount() const
{
    // KindUt5 has 16 channels; every other kind has 8.
    return m_kind == KindUt5 ? 16 : 8;
}

int frmType::shownChannel() const
{
    return cboChannel->currentIndex() + 1;
}

int frmType::position(const QString &name) const
{
    // A missing name maps to one past the end rather than -1. With 10 names, an unknown caption
    // gives 10, which callers test against the size.
    const qsizetype pos = m_names.indexOf(name);
    return int(pos < 0 ? m_names.size() : pos);
}

bool frmType::isThermocouple(int pos) const
{
    // KindK6 has no thermocouples, so it always gives false.
    if (pos < 0 || pos >= m_names.size())
        return false;
    if (m_kind == KindUt5)
        return pos >= Ut5FirstThermocouple;
    if (m_kind == KindUt8)
        return pos >= Ut8FirstThermocouple;
    return false;
}

QLabel *frmType::typeCaption(int ch) const
{
    // Relies on the kind's panel existing, which TypeSet checks before fill() runs.
    return AnalogPanelOfKind(m_kind)->lblType(ch);
}

QLabel *frmType::switchCaption(int ch) const
{
    // For KindK6 the result is null, and every caller tests it before use.
    return m_kind == KindK6 ? nullptr : AnalogPanelOfKind(m_kind)->lblCjmSw(ch);
}

void frmType::selectCjmSw(int k)
{
    // setChecked does not emit clicked, so the handler is run directly to update the caption and
    // G.ChCjcSw.
    optCjmSw(k)->setChecked(true);
    optCjmSw_Click(k);
}

void frmType::setSwitchControlsEnabled(bool enabled)
{
    optCjmSw(0)->setEnabled(enabled);
    optCjmSw(1)->setEnabled(enabled);
    Label5->setEnabled(enabled);
}

void frmType::OpeDisable(int16_t Index)
{
    // The argument has no effect; the state is taken from the controls and G.
    Q_UNUSED(Index);
    // With no type shown, currentText is empty, so q is the table size and typeShown keeps the
    // switch disabled.
    const bool typeShown = cboType->currentIndex() >= 0;
    const int q = position(cboType->currentText());
    // The switch is usable only for a shown thermocouple. KindUt8 also needs G.Ut8SettingsOption.
    // KindK6 leaves its hidden buttons as they are.
    if (m_kind == KindUt5)
        setSwitchControlsEnabled(typeShown && q >= Ut5FirstThermocouple);
    else if (m_kind == KindUt8)
        setSwitchControlsEnabled(typeShown && q >= Ut8FirstThermocouple && G.Ut8SettingsOption);
    cmdDownload->setEnabled(G.LinkUp);
}

// ---- channel change ----

void frmType::cboChannel_Click()
{
    showChannel(shownChannel());
}

void frmType::showChannel(int ch)
{
    const QString caption = typeCaption(ch)->text();
    const int pos = position(caption);
    // This uses the same rules as fill(): an unknown caption shows no type and keeps the stored
    // code.
    const bool known = !caption.isEmpty() && pos < m_names.size();
    cboType->setCurrentIndex(known ? pos : -1);
    if (known && switchCaption(ch) && isThermocouple(pos))
        selectCjmSw(switchCaption(ch)->text() == QLatin1String("OFF") ? 0 : 1);
    // Refreshes switch enablement for the type now shown.
    OpeDisable();
}

void frmType::cmdPrev_Click()
{
    const int ch = shownChannel();
    // Wraps around: from channel 1 it goes to the last channel, 16 or 8.
    const int previous = ch <= 1 ? channelCount() : ch - 1;
    cboChannel->setCurrentIndex(previous - 1);
    showChannel(previous);
}

void frmType::cmdNext_Click()
{
    const int ch = shownChannel();
    // Wraps around: from the last channel it goes back to channel 1.
    const int next = ch >= channelCount() ? 1 : ch + 1;
    cboChannel->setCurrentIndex(next - 1);
    showChannel(next);
}

// ---- type and switch ----

void frmType::cboType_Click()
{
    if (G.TypeFilling)
        return;
    const int p = cboType->currentIndex();
    // Nothing is selected, so nothing is stored.
    if (p < 0)
        return;
    const int ch = shownChannel();
    // The channel number itself, not number minus 1, indexes the G channel arrays.
    const auto c = std::size_t(ch);

    // For a non-thermocouple, or KindUt8 without its option, the switch is disabled and the radio
    // buttons keep their state.
    if ((m_kind == KindUt5 && p < Ut5FirstThermocouple) ||
        (m_kind == KindUt8 && (p < Ut8FirstThermocouple || !G.Ut8SettingsOption))) {
        setSwitchControlsEnabled(false);
    } else {
        // A thermocouple picked by hand takes the switch last copied (OFF until then).
        if (m_kind != KindK6)
            selectCjmSw(G.TypeClipCjc == 1 ? 1 : 0);
        setSwitchControlsEnabled(true);
    }

    const QString name = cboType->currentText();
    typeCaption(ch)->setText(name);
    const int q = position(name);
    // The switch state is read after the selection above, so a newly picked thermocouple stores
    // the copied switch.
    const bool off = optCjmSw(0)->isChecked();
    int group = 0;
    int index = 0;
    switch (m_kind) {
    case KindUt5:
    case KindUt8: {
        const int first = m_kind == KindUt5 ? Ut5FirstThermocouple : Ut8FirstThermocouple;
        // Thermocouples are group 1, numbered from the first thermocouple. For KindUt5, position 9
        // gives group 1, index 2.
        if (q >= first) {
            switchCaption(ch)->setText(off ? QStringLiteral("OFF") : QStringLiteral("ON"));
            group = 1;
            index = q - first;
        } else {
            // Non-thermocouples are group 0, and their switch caption is emptied.
            switchCaption(ch)->clear();
            index = q;
        }
        break;
    }
    default:
        // KindK6 positions 0 to 5 are group 3; position 6 onward is group 4 with index position
        // minus 6. Position 8 gives group 4, index 2.
        group = q < K6FirstResistance ? 3 : 4;
        index = q < K6FirstResistance ? q : q - K6FirstResistance;
        break;
    }
    G.ChGroup[c] = int16_t(group);
    G.ChSub[c] = int16_t(index);
    // The code packs group and index as 16 * group + index. Group 1, index 2 gives 18, and group
    // 4, index 2 gives 66.
    G.ChTypeCode[c] = int16_t(16 * group + index);
    // Stored from the buttons for every type, including non-thermocouples and KindK6.
    G.ChCjcSw[c] = off ? 0 : 1;
}

void frmType::optCjmSw_Click(int k)
{
    if (G.TypeFilling)
        return;
    const int ch = shownChannel();
    // KindK6 has no caption to update, but the flag is still stored.
    if (QLabel *caption = switchCaption(ch))
        caption->setText(k == 1 ? QStringLiteral("ON") : QStringLiteral("OFF"));
    // The value comes from the buttons' state, which for radio buttons matches k.
    G.ChCjcSw[std::size_t(ch)] = optCjmSw(0)->isChecked() ? 0 : 1;
}

// ---- copy buffer ----

void frmType::cmdCopy_Click()
{
    if (cboType->currentIndex() < 0)
        return; // no type shown: the buffer keeps what was copied before
    G.TypeClipName = cboType->currentText();
    // The copied name's position is kept with the name.
    const int pos = position(G.TypeClipName);
    G.TypeClipIndex = int16_t(pos);
    // The switch is copied only for a thermocouple; otherwise G.TypeClipCjc keeps its earlier
    // value.
    if (isThermocouple(pos))
        G.TypeClipCjc = optCjmSw(0)->isChecked() ? 0 : 1;
}

void frmType::cmdPaste_Click()
{
    // The copied name, looked up in this kind's table: a copy made under another kind pastes the
    // same type where this kind has it, and nothing where it does not. Before anything has been
    // copied the buffer's position (0) names the first entry of the list.
    const int pos = G.TypeClipName.isEmpty() ? G.TypeClipIndex : position(G.TypeClipName);
    // A name missing from this kind's table gives the table size and is ignored.
    if (pos < 0 || pos >= m_names.size())
        return;
    cboType->setCurrentIndex(pos);
    // setCurrentIndex does not emit activated, so the pick is applied as if the user had made it.
    cboType_Click();
}

// ---- module ----

void frmType::cmdDownload_Click()
{
    const int ch = shownChannel();
    // A channel showing no type cannot be downloaded, so an unknown code is never written blind.
    if (cboType->currentIndex() < 0) {
        MsgBox(LoadResString(4101).arg(ch), MsgIcon::Exclamation, TypeDownloadTitle);
        return;
    }
    ConfirmedDownload(QStringLiteral("Starting download for Channel No.") + QString::number(ch),
                      TypeDownloadTitle, [this, ch] { return download(ch); });
}

bool frmType::download(int ch)
{
    if (!OpenLink())
        return false;
    const auto c = std::size_t(ch);
    QString reply;
    // Sends the code last stored for this channel, not one recomputed from the combo.
    const int16_t code = G.ChTypeCode[c];
    WritingChannel(ch, cboChannel->count());
    // NN(code) is sent, and the echo must equal the code's plain decimal text.
    if (!ParameterWrite(Item::InputType, int16_t(ch), NN(code), reply) ||
        !EchoConfirmed(reply == QString::number(code)))
        return false;
    // KindK6 writes only the type code.
    if (m_kind == KindUt5 || m_kind == KindUt8) {
        // Written whatever the module's options and the type: the module keeps it per channel.
        const QString cjc = QString::number(G.ChCjcSw[c]);
        if (!ParameterWrite(Item::CjcSwitch, int16_t(ch), cjc, reply) || !EchoConfirmed(reply == cjc))
            return false;
    }
    return true;
}

void frmType::cmdExit_Click()
{
    close();
}
