/*
 * A window for reading each channel's 32-bit count and count preset, and for writing the presets
 * back. The constructor lays out two columns of eight channel rows. CntPreset shows the window
 * with prepare's result, which is true only when the command was taken and every row was read.
 * Upload reads the rows again; Download checks every preset, then writes them in channel order and
 * stops at the first failure. m_filling marks text the program puts into the preset boxes, so
 * txtPreset_Change checks only what the user types.
 */
#include "settings/CountPresets.h"

#include "app/TalkingButtons.h"
#include "app/frmDialog.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "base/Widgets.h"
#include "link/Communication.h"
#include "link/ItemMap.h"
#include "link/ModuleCommand.h"
#include "link/TxtBus.h"
#include "model/Globals.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int RowsPerColumn = 8;

// Headings over each column: (upper, lower) for the channel, the count and the preset.
constexpr const char *Headings[6] = {"Ch.", "No.", "32bit ", "Count Data", "Count", "Preset Data"};

} // namespace

frmCntPreset::frmCntPreset() : SettingsWindow(QStringLiteral("frmCntPreset"))
{
    setWindowTitle(QStringLiteral("Count Data"));
    auto *columns = new QHBoxLayout;
    for (int column = 0; column < 2; ++column) {
        auto *grid = new QGridLayout;
        grid->setVerticalSpacing(3);
        grid->setHorizontalSpacing(6);
        for (int h = 0; h < 6; ++h) {
            // The second column's titles take indexes 6 to 11.
            const int i = column * 6 + h;
            m_lblTitle[std::size_t(i)] =
                HeadingLabel(this, ArrayName("lblTitle", i), QLatin1String(Headings[h]));
            // h%2 picks the heading row and h/2+1 the grid column; h=3 ("Count Data") goes to row
            // 1, column 2.
            grid->addWidget(m_lblTitle[std::size_t(i)], h % 2, h / 2 + 1);
        }
        for (int row = 0; row < RowsPerColumn; ++row) {
            // Channels 1 to 8 fill the left column and 9 to 16 the right; row 0 of the right
            // column is channel 9.
            const int ch = column * RowsPerColumn + row + 1;
            const auto c = std::size_t(ch);
            // The frame lies behind the row's cells, in the same grid, so that the cells line up
            // with the headings; made first, it is drawn first.
            m_frame[c] = new QFrame(this);
            m_frame[c]->setObjectName(ArrayName("frame", ch));
            m_frame[c]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            m_frame[c]->setMinimumHeight(30);
            m_lblNo[c] = CaptionLabel(this, ArrayName("lblNo", ch), QStringLiteral("%1:").arg(ch));
            m_lblNo[c]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The width fits "16:", the widest channel number, plus 12 pixels.
            m_lblNo[c]->setMinimumWidth(
                m_lblNo[c]->fontMetrics().horizontalAdvance(QStringLiteral("16:")) + 12);
            m_lbl32bitCnt[c] =
                ValueLabel(this, ArrayName("lbl32bitCnt", ch), ValueStyle::Number, 10);
            m_txtPreset[c] = new QLineEdit(this);
            m_txtPreset[c]->setObjectName(ArrayName("txtPreset", ch));
            m_txtPreset[c]->setAlignment(Qt::AlignRight);
            m_txtPreset[c]->setMinimumWidth(
                m_txtPreset[c]->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
            // Ties the number label to the box it names.
            m_lblNo[c]->setBuddy(m_txtPreset[c]);
            const int gridRow = row + 2;
            // The frame spans grid columns 0 to 4, behind the cells in columns 1 to 3.
            grid->addWidget(m_frame[c], gridRow, 0, 1, 5);
            grid->addWidget(m_lblNo[c], gridRow, 1);
            grid->addWidget(m_lbl32bitCnt[c], gridRow, 2);
            grid->addWidget(m_txtPreset[c], gridRow, 3);
            connect(m_txtPreset[c], &QLineEdit::textChanged, this,
                    [this, ch] { txtPreset_Change(ch); });
        }
        // Narrow columns at both ends keep the cells inside their frames.
        grid->setColumnMinimumWidth(0, 2);
        grid->setColumnMinimumWidth(4, 2);
        columns->addLayout(grid);
        if (column == 0) {
            Line1 = new QFrame(this);
            Line1->setObjectName(QStringLiteral("Line1"));
            Line1->setFrameStyle(QFrame::VLine | QFrame::Sunken);
            columns->addSpacing(6);
            columns->addWidget(Line1);
            columns->addSpacing(6);
        }
    }

    cmdUpload = PushButton(this, "cmdUpload", "Upload");
    cmdDownload = PushButton(this, "cmdDownload", "Download");
    cmdExit = PushButton(this, "cmdExit", "Exit");
    connect(cmdUpload, &QPushButton::clicked, this, &frmCntPreset::cmdUpload_Click);
    connect(cmdDownload, &QPushButton::clicked, this, &frmCntPreset::cmdDownload_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmCntPreset::cmdExit_Click);
    setExitButton(cmdExit);
    TalkingButtons::Of(*this).Add({cmdUpload, cmdDownload});
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdUpload);
    buttons->addWidget(cmdDownload);
    buttons->addWidget(cmdExit);

    auto *page = new QVBoxLayout(this);
    page->addLayout(columns);
    page->addSpacing(6);
    page->addLayout(buttons);

    // Load
    m_filling = true;
    for (int ch = 1; ch <= Channels; ++ch) {
        lbl32bitCnt(ch)->setText(QStringLiteral("0"));
        txtPreset(ch)->setText(QStringLiteral("0"));
        AcceptEntry(*txtPreset(ch));
    }
    m_filling = false;
}

void frmCntPreset::CntPreset()
{
    PlaceFromMain(*this, 3100, 1080);
    // prepare runs, and so reads the module, before the window is shown; its result decides the
    // showing.
    ShowAndUnload(*this, prepare());
}

bool frmCntPreset::prepare()
{
    ModuleCommand command;
    // Without the command, nothing is read and the window is not shown.
    if (!command)
        return false;
    // The panel's module is already in group 1: the rows are read without a group select of
    // their own (the link is opened again only when it went down).
    if (!LinkReady())
        return false;
    if (readRows())
        return true;
    MsgBox(LoadResString(3004), MsgIcon::Critical, QStringLiteral("Reading"));
    return false;
}

bool frmCntPreset::readRows()
{
    for (int16_t ch = 1; ch <= Channels; ++ch) {
        QString reply;
        // Reading stops at the first failure; earlier rows keep their new values and later rows
        // keep the old ones.
        if (!DataRead(Item::Count32, ch, reply))
            return false;
        lbl32bitCnt(ch)->setText(reply);
        if (!DataRead(Item::CountPreset, ch, reply))
            return false;
        // The module's own text: the entry check is for what the user types.
        m_filling = true;
        txtPreset(ch)->setText(reply);
        m_filling = false;
        // AcceptEntry runs after m_filling is cleared, once for each box the module filled.
        AcceptEntry(*txtPreset(ch));
    }
    return true;
}

void frmCntPreset::txtPreset_Change(int ch)
{
    if (m_filling)
        return;
    QLineEdit &box = *txtPreset(ch);
    const QString text = box.text();
    // Text over PresetDigits characters is cut back to that length, with the caret kept no further
    // than the end. setText re-enters this handler, which then finds the length in range and goes
    // on to CheckPositiveEntry.
    if (text.size() > PresetDigits) {
        MsgBox(PresetRangeText, MsgIcon::Information, PresetCheckTitle);
        const int caret = std::min(int(box.cursorPosition()), PresetDigits);
        box.setText(text.left(PresetDigits)); // runs this handler again
        box.setCursorPosition(caret);
        return;
    }
    CheckPositiveEntry(box);
}

void frmCntPreset::cmdUpload_Click()
{
    ModuleCommand command;
    if (!command)
        return;
    bool read = false;
    {
        Talk talk(*this);
        cmdDownload->setEnabled(false);
        cmdExit->setEnabled(false);
        // readRows runs only when LinkReady succeeds, so a link that cannot be made reads nothing.
        read = LinkReady() && readRows();
        // The other buttons are enabled again before the Talk scope ends, whatever the result.
        cmdDownload->setEnabled(true);
        cmdExit->setEnabled(true);
    }
    // The message appears only after the Talk scope has closed.
    if (!read)
        MsgBox(LoadResString(3004), MsgIcon::Critical, QStringLiteral("Uploading"));
}

void frmCntPreset::cmdDownload_Click()
{
    ModuleCommand command;
    if (!command)
        return;
    // An empty preset would make the data command a read; nothing is written while one is there.
    for (int ch = 1; ch <= Channels; ++ch) {
        // Every box is checked before the dialog, so one bad preset stops the whole download
        // before anything is sent.
        if (!IsPresetText(txtPreset(ch)->text())) {
            MsgBox(PresetRangeText, MsgIcon::Information, PresetCheckTitle);
            txtPreset(ch)->setFocus();
            txtPreset(ch)->selectAll();
            return;
        }
    }
    frmDialog::Dialog(QStringLiteral("Starting download for Count Preset Data."));
    // If the dialog leaves G.DialogOk false, nothing is written.
    if (!G.DialogOk)
        return;

    bool written = false;
    {
        Talk talk(*this);
        // Unlike reading, which uses LinkReady, writing opens the link through OpenLink.
        written = OpenLink();
        if (written) {
            cmdUpload->setEnabled(false);
            cmdExit->setEnabled(false);
            // The loop stops at the first failed write; channels already written keep their new
            // presets.
            for (int16_t ch = 1; ch <= Channels && written; ++ch) {
                const QString preset = txtPreset(ch)->text();
                // The preset is sent and its text is also given as the echo the reply must match.
                written = WriteEchoed(Item::CountPreset, int16_t(ch), preset, preset);
            }
            cmdUpload->setEnabled(true);
            cmdExit->setEnabled(true);
        }
    }
    if (!written)
        MsgBox(LoadResString(3003), MsgIcon::Critical, QStringLiteral("Downloading"));
}

void frmCntPreset::cmdExit_Click()
{
    // Exit only closes the window; nothing is written.
    closeWindow();
}
