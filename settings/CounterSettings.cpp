/*
 * Two modal settings windows for the counter kind. frmCount edits one channel's discrete output
 * mode and count preset at a time. Each edit is copied at once into the L7 panel's labels and into
 * G.ChDoMode and G.ChPreset, and Download sends what G holds for the channel. G.CountFilling is
 * set while CountSet fills the controls, so the handlers reached during that fill leave the panel
 * and G alone. Copy and Paste carry one channel's values to another through G. frmCountSet reads
 * the module-wide pulse edge, count zero and rate memory before it opens; Upload reads them again
 * and Download writes them, stopping at the first failure.
 */
#include "settings/CounterSettings.h"

#include "app/TalkingButtons.h"
#include "app/frmDialog.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "base/Widgets.h"
#include "connection/DisplayRules.h"
#include "link/Communication.h"
#include "link/ItemMap.h"
#include "link/ModuleCommand.h"
#include "link/TxtBus.h"
#include "model/Globals.h"
#include "panels/DiscretePanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A module-wide setting read as a number: 0, or any other number. A reply that is no number counts
// as 0, as the module's own tools read it.
bool nonZero(const QString &reply)
{
    bool ok = false;
    // toLongLong also fails on a number beyond the qint64 range, so such a reply counts as 0 too.
    const qint64 value = reply.toLongLong(&ok);
    return ok && value != 0;
}

// A write counts as done only when the reply parses to the number sent. For example, writing 1
// succeeds on a reply "1" and fails on "0" or "OK", since a reply that is no whole number compares
// unequal.
bool writeNumber(int16_t item, int value)
{
    QString reply;
    return ParameterWrite(item, QString::number(value), reply) && WholeNumber(reply) == value;
}

} // namespace

// ---- frmCount ----

frmCount::frmCount() : SettingsWindow(QStringLiteral("frmCount"))
{
    Label4 = CaptionLabel(this, QStringLiteral("Label4"), QStringLiteral("Count Setting"), 2047);
    // The heading is the label's own font made bold and 15% larger, so it follows the application
    // font.
    QFont heading = Label4->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.15);
    Label4->setFont(heading);

    Frame2 = GroupFrame(this, "Frame2");
    Label1 = CaptionLabel(Frame2, QStringLiteral("Label1"), QStringLiteral("Channel"), 2000);
    cboChannel = new QComboBox(Frame2);
    cboChannel->setObjectName(QStringLiteral("cboChannel"));
    Label1->setBuddy(cboChannel);
    cmdPrev = PushButton(Frame2, "cmdPrev", "Prev.");
    cmdNext = PushButton(Frame2, "cmdNext", "Next");
    auto *channelRow = new QHBoxLayout(Frame2);
    channelRow->addWidget(Label1);
    channelRow->addWidget(cboChannel);
    channelRow->addSpacing(8);
    channelRow->addWidget(cmdPrev);
    channelRow->addWidget(cmdNext);
    channelRow->addStretch(1);

    Frame3 = GroupFrame(this, "Frame3");
    Frame1 = GroupFrame(Frame3, "Frame1", "DO");
    // Index 1 is ON and index 0 is OFF, the same numbering the stored mode uses; ON is made first
    // so it comes first in the row.
    m_optDO[1] = OptionButton(Frame1, ArrayName("optDO", 1), QStringLiteral("ON"));
    m_optDO[0] = OptionButton(Frame1, ArrayName("optDO", 0), QStringLiteral("OFF"));
    auto *doRow = new QHBoxLayout(Frame1);
    doRow->addWidget(optDO(1));
    doRow->addWidget(optDO(0));
    Label5 = CaptionLabel(Frame3, QStringLiteral("Label5"), QStringLiteral("Count  Preset"));
    txtPreset = new QLineEdit(Frame3);
    txtPreset->setObjectName(QStringLiteral("txtPreset"));
    // Room for ten digit characters in the current font, plus 12 pixels for the frame.
    txtPreset->setMinimumWidth(
        txtPreset->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    Label5->setBuddy(txtPreset);
    cmdCopy = PushButton(Frame3, "cmdCopy", "Copy");
    cmdPaste = PushButton(Frame3, "cmdPaste", "Paste");
    auto *settingGrid = new QGridLayout(Frame3);
    settingGrid->addWidget(Frame1, 0, 0, 1, 2);
    settingGrid->addWidget(Label5, 1, 0);
    settingGrid->addWidget(txtPreset, 1, 1);
    auto *clip = new QHBoxLayout;
    clip->addStretch(1);
    clip->addWidget(cmdCopy);
    clip->addWidget(cmdPaste);
    settingGrid->addLayout(clip, 2, 0, 1, 2);

    cmdDownload = PushButton(this, "cmdDownload", "Download");
    cmdExit = PushButton(this, "cmdExit", "Exit");
    setExitButton(cmdExit);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdDownload);
    buttons->addStretch(1);
    buttons->addWidget(cmdExit);

    auto *page = new QVBoxLayout(this);
    page->addWidget(Label4);
    page->addWidget(Frame2);
    page->addWidget(Frame3);
    page->addLayout(buttons);

    // cmdPrev and cmdNext only change the index, so the refresh of the controls for the new
    // channel runs through this connection.
    connect(cboChannel, &QComboBox::currentIndexChanged, this, &frmCount::cboChannel_Click);
    for (int i : {0, 1})
        connect(optDO(i), &QRadioButton::clicked, this, [this, i] { optDO_Click(i); });
    connect(txtPreset, &QLineEdit::textChanged, this, &frmCount::txtPreset_Change);
    connect(cmdPrev, &QPushButton::clicked, this, &frmCount::cmdPrev_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmCount::cmdNext_Click);
    connect(cmdCopy, &QPushButton::clicked, this, &frmCount::cmdCopy_Click);
    connect(cmdPaste, &QPushButton::clicked, this, &frmCount::cmdPaste_Click);
    connect(cmdDownload, &QPushButton::clicked, this, &frmCount::cmdDownload_Click);
    TalkingButtons::Of(*this).Add({cmdDownload});
    connect(cmdExit, &QPushButton::clicked, this, &frmCount::cmdExit_Click);

    // Load
    ApplyResCaptions(this);
    // The title is read after ApplyResCaptions, so it shows the heading as that call leaves it.
    setWindowTitle(Label4->text());
}

void frmCount::CountSet()
{
    if (ModuleCommand::Running()) {
        // A channel button pressed while Connect or a transfer waits for the module: the window,
        // shown inside that wait, would hold the command up until it closed (its reply timing
        // out meanwhile), and the command would go on to overwrite what was edited here.
        if (frmMain *main = Forms::ifLoaded<frmMain>())
            main->ShowNotice(ModuleCommand::BusyText());
        ShowAndUnload(*this, false);
        return;
    }
    // The flag stays set through the whole fill and is cleared before the window is shown, so
    // later user edits do act.
    G.CountFilling = true;
    PlaceFromMain(*this, 90, 1800);
    {
        // Blocked so that clear() and each addItem do not run cboChannel_Click on passing indexes;
        // showChannel runs once below for the final choice.
        const QSignalBlocker quiet(cboChannel);
        cboChannel->clear();
        for (int ch = 1; ch <= Channels; ++ch)
            cboChannel->addItem(QString::number(ch));
        // A SelChannel outside 1..Channels falls back to channel 1; for example, 0 or 9 selects
        // index 0.
        const int chosen = G.SelChannel >= 1 && G.SelChannel <= Channels ? G.SelChannel : 1;
        cboChannel->setCurrentIndex(chosen - 1);
    }
    showChannel();
    G.CountFilling = false;
    ShowAndUnload(*this, true);
}

int frmCount::channel() const
{
    // Combo indexes start at 0 and channels at 1. The clamp turns the -1 of an empty list into 1
    // and keeps the result inside the range the G arrays and panel labels are indexed by.
    return std::clamp(cboChannel->currentIndex() + 1, 1, Channels);
}

void frmCount::showChannel()
{
    // The window shows what the panel shows: the channel's DO caption and preset are read back
    // from its labels.
    const frmL7 &panel = Forms::get<frmL7>();
    const int ch = channel();
    const QString shown = panel.lblDO(ch)->text();
    // Only "OFF" or an empty caption selects OFF (0); any other text selects ON (1).
    selectDo(shown == QLatin1String("OFF") || shown.isEmpty() ? 0 : 1);
    putPreset(panel.lblPreset(ch)->text());
}

void frmCount::selectDo(int index)
{
    // setChecked does not emit clicked, so the handler is called directly to get the same effect
    // as a click.
    optDO(index)->setChecked(true);
    optDO_Click(index);
}

void frmCount::putPreset(const QString &text)
{
    {
        // Blocked so setText does not run the handler by itself; it runs once below, after
        // AcceptEntry, whether or not the text changed.
        const QSignalBlocker quiet(txtPreset);
        txtPreset->setText(text);
    }
    AcceptEntry(*txtPreset);
    txtPreset_Change();
}

void frmCount::cboChannel_Click()
{
    showChannel();
}

void frmCount::optDO_Click(int index)
{
    if (G.CountFilling)
        return;
    const int ch = channel();
    // The panel label takes the caption of the clicked index, while the stored mode comes from
    // which button is checked: 0 when OFF is checked, else 1.
    Forms::get<frmL7>().lblDO(ch)->setText(OutputModeCaption(index));
    G.ChDoMode[std::size_t(ch)] = optDO(0)->isChecked() ? 0 : 1;
}

void frmCount::txtPreset_Change()
{
    if (G.CountFilling)
        return;
    const QString text = txtPreset->text();
    // Text longer than PresetDigits brings a notice and is cut to its first PresetDigits
    // characters.
    if (text.size() > PresetDigits) {
        MsgBox(PresetRangeText, MsgIcon::Information, PresetCheckTitle);
        const int caret = std::min(int(txtPreset->cursorPosition()), PresetDigits);
        txtPreset->setText(text.left(PresetDigits)); // runs this handler again
        // setText moves the caret to the end, so it is put back where it was, but no further right
        // than the cut end.
        txtPreset->setCursorPosition(caret);
        return;
    }
    if (!CheckPositiveEntry(*txtPreset))
        return; // the box was put right, which ran this handler again
    const int ch = channel();
    // The accepted text goes to both the panel label and G.ChPreset, the value Download sends.
    Forms::get<frmL7>().lblPreset(ch)->setText(text);
    G.ChPreset[std::size_t(ch)] = text;
}

void frmCount::cmdPrev_Click()
{
    const int ch = channel();
    // Wraps around: Prev on channel 1 goes to channel Channels (8). The final -1 turns the channel
    // back into a combo index, so 1 becomes index 7.
    cboChannel->setCurrentIndex((ch == 1 ? Channels : ch - 1) - 1);
}

void frmCount::cmdNext_Click()
{
    const int ch = channel();
    // Next on the last channel wraps to channel 1, that is, index 0.
    cboChannel->setCurrentIndex((ch == Channels ? 1 : ch + 1) - 1);
}

void frmCount::cmdCopy_Click()
{
    // The clip is kept in G rather than in the window, so it outlasts the window's unloading and
    // can be pasted into another channel later.
    G.CountClipDo = optDO(0)->isChecked() ? 0 : 1;
    G.CountClipPreset = txtPreset->text();
}

void frmCount::cmdPaste_Click()
{
    // Any nonzero clip mode pastes as ON. Both values go through the same paths as user edits, so
    // the current channel's panel labels and G entries follow, and the preset length check
    // applies.
    selectDo(G.CountClipDo != 0 ? 1 : 0);
    putPreset(G.CountClipPreset);
}

void frmCount::cmdDownload_Click()
{
    ModuleCommand command;
    if (!command)
        return;
    const int ch = channel();
    // What is sent is G's value for the channel, which the handlers keep equal to the accepted box
    // text.
    const QString preset = G.ChPreset[std::size_t(ch)];
    // An empty preset would make the data command a read; a longer one the module refuses.
    if (!IsPresetText(preset)) {
        MsgBox(PresetRangeText, MsgIcon::Information, PresetCheckTitle);
        txtPreset->setFocus();
        return;
    }
    frmDialog::Dialog(QStringLiteral("Starting download for Channel No.") + QString::number(ch));
    // The transfer goes ahead only if the dialog left G.DialogOk set.
    if (!G.DialogOk)
        return;

    bool done = false;
    {
        // The Talk object's scope covers only the transfers, so it has ended before any failure
        // box is shown.
        Talk talk(*this);
        const QString mode = QString::number(G.ChDoMode[std::size_t(ch)]);
        // The mode is written first and the preset only after it succeeds; each write expects its
        // own value echoed back. Any failure, the link's included, gives the one message below.
        done = OpenLink() && WriteEchoed(Item::DiscreteOutput, int16_t(ch), mode, mode) &&
               WriteEchoed(Item::CountPreset, int16_t(ch), preset, preset);
    }
    if (!done)
        MsgBox(LoadResString(3003), MsgIcon::Critical, QStringLiteral("Count Download"));
}

void frmCount::cmdExit_Click()
{
    closeWindow();
}

// ---- frmCountSet ----

frmCountSet::frmCountSet() : SettingsWindow(QStringLiteral("frmCountSet"))
{
    lblTitle = CaptionLabel(this, QStringLiteral("lblTitle"), QStringLiteral("Count Settings"));
    QFont heading = lblTitle->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.15);
    lblTitle->setFont(heading);

    // Each entry names the member frame and option array to fill, so one loop builds the three
    // groups alike; option i gets captions[i].
    struct Group
    {
        QGroupBox **frame;
        const char *name;
        const char *caption;
        std::array<QRadioButton *, 2> *options;
        const char *array;
        QString captions[2];
    };
    Group groups[] = {
        {&Frame6,
         "Frame6",
         "Pulse Edge.",
         &m_optEdge,
         "optEdge",
         {QStringLiteral("\"H\"or\"OPEN\"-->\"GND\""),
          QStringLiteral("\"GND\"-->\"H\"or\"OPEN\"")}},
        {&Frame2,
         "Frame2",
         "Count Zero.",
         &m_optCntZero,
         "optCntZero",
         {QStringLiteral("Clear"), QStringLiteral("Non Clear")}},
        {&Frame3,
         "Frame3",
         "Count Rate Mem",
         &m_optCntRate,
         "optCntRate",
         {QStringLiteral("Non Backup Data"), QStringLiteral("Backup Data")}},
    };
    auto *page = new QVBoxLayout(this);
    page->addWidget(lblTitle);
    for (Group &g : groups) {
        *g.frame = GroupFrame(this, g.name, g.caption);
        auto *column = new QVBoxLayout(*g.frame);
        for (int i : {0, 1}) {
            (*g.options)[std::size_t(i)] =
                OptionButton(*g.frame, ArrayName(g.array, i), g.captions[i]);
            column->addWidget((*g.options)[std::size_t(i)]);
        }
        page->addWidget(*g.frame);
    }

    cmdUpload = PushButton(this, "cmdUpload", "UpLoad", 2027);
    cmdDnload = PushButton(this, "cmdDnload", "DownLoad", 2028);
    cmdExit = PushButton(this, "cmdExit", "Exit");
    setExitButton(cmdExit);
    connect(cmdUpload, &QPushButton::clicked, this, &frmCountSet::cmdUpload_Click);
    connect(cmdDnload, &QPushButton::clicked, this, &frmCountSet::cmdDnload_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmCountSet::cmdExit_Click);
    TalkingButtons::Of(*this).Add({cmdUpload, cmdDnload});
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdUpload);
    buttons->addWidget(cmdDnload);
    buttons->addStretch(1);
    buttons->addWidget(cmdExit);
    page->addLayout(buttons);

    // Load
    ApplyResCaptions(this);
    setWindowTitle(lblTitle->text());
}

void frmCountSet::CountSet()
{
    PlaceFromMain(*this, 90, 1800);
    ShowAndUnload(*this, prepare());
}

bool frmCountSet::prepare()
{
    ModuleCommand command;
    if (!command)
        return false;
    // readSettings is tried only once OpenLink has succeeded.
    return OpenLink() && readSettings();
}

bool frmCountSet::readSettings()
{
    QString reply;
    // Each read ends the method at its first failure, leaving the options set so far as read.
    if (!DataRead(Item::PulseEdge, 0, reply))
        return false;
    // For edge and rate memory, a nonzero reply selects option 1 and anything else selects option
    // 0.
    optEdge(nonZero(reply) ? 1 : 0)->setChecked(true);
    if (!DataRead(Item::CountZero, 0, reply))
        return false;
    // Count zero is read the other way: only the exact reply "1" selects option 0 (Clear); any
    // other reply, "0" or unparsable, selects Non Clear.
    optCntZero(reply == QLatin1String("1") ? 0 : 1)->setChecked(true);
    if (!DataRead(Item::RateMemory, 0, reply))
        return false;
    optCntRate(nonZero(reply) ? 1 : 0)->setChecked(true);
    return true;
}

void frmCountSet::cmdUpload_Click()
{
    ModuleCommand command;
    if (!command)
        return;
    Talk talk(*this);
    if (LinkReady())
        readSettings(); // a failed read has told the user itself
}

void frmCountSet::cmdDnload_Click()
{
    ModuleCommand command;
    if (!command)
        return;
    frmDialog::Dialog(QStringLiteral("Starting download for Count Setting."));
    if (!G.DialogOk)
        return;

    Talk talk(*this);
    // For both edge and rate memory, option 0 writes 0 and option 1 writes 1, and the module must
    // echo the same number.
    if (!LinkReady() || !writeNumber(Item::PulseEdge, optEdge(0)->isChecked() ? 0 : 1))
        return downloadFailed();
    // The count is cleared only when asked for; the module answers the request with "OK".
    if (optCntZero(0)->isChecked() &&
        !WriteEchoed(Item::CountZero, QStringLiteral("1"), QStringLiteral("OK")))
        return downloadFailed();
    // The rate memory is written whether or not a clear was asked for; the clear only adds a write
    // before it.
    if (!writeNumber(Item::RateMemory, optCntRate(0)->isChecked() ? 0 : 1))
        return downloadFailed();
}

void frmCountSet::downloadFailed()
{
    MsgBox(LoadResString(3003), MsgIcon::Critical, QStringLiteral("Count Settings"));
    // After a failed write the window closes once the message is dismissed.
    closeWindow();
}

void frmCountSet::cmdExit_Click()
{
    closeWindow();
}
