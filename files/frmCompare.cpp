/*
 * Compares two configurations and shows the differences in one window. Compare with File reads the
 * connected module through ReadModuleConfig and a file through OpenConfigFile; Compare Two Files
 * loads two files and needs no link. CompareConfigs builds the comparison, and frmCompare::Show
 * puts it into the single window kept by openWindow, creating that window when none exists and
 * refilling it otherwise. The window keeps the comparison and both side titles, so Copy and Save
 * CSV rebuild the same content. CompareCommands adds both commands to the File menu and enables
 * the module compare only while the Upload is available.
 */
#include "files/frmCompare.h"

#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Platform.h"
#include "base/Widgets.h"
#include "files/Files.h"
#include "files/ModuleConfig.h"
#include "link/Communication.h"
#include "link/ModuleCommand.h"
#include "model/Globals.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

enum Text
{
    TextProgress = 4400,
    TextCsvFiles = 4707,
    TextCompareWithFile = 4760,
    TextCompareTwoFiles = 4761,
    TextWindowTitle = 4762,
    TextModuleFileTitle = 4763,
    TextFirstFileTitle = 4764,
    TextSecondFileTitle = 4765,
    TextModule = 4766,
    TextModuleDescription = 4767,
    TextCopy = 4784,
    TextSaveCsv = 4785,
    TextClose = 4786,
    TextSaveTitle = 4787,
    TextSaveFailed = 4788,
    TextStoppedAtChannel = 4789,
    TextStoppedAfterChannels = 4790,
    TextCopied = 4791,
    TextFileDescription = 4793,
    TextSaved = 4794,
    TextUploadIncomplete = 3004,
};

QPointer<frmCompare> &openWindow()
{
    // One window for the whole program: the QPointer becomes null when the window is destroyed,
    // for instance with its main window, and Show then makes a new one.
    static QPointer<frmCompare> window;
    return window;
}

CompareSide fileSide(const QString &path)
{
    // The title is the bare file name, used for the columns; the description carries the full path
    // with the platform's separators.
    return {QFileInfo(path).fileName(),
            LoadResString(TextFileDescription).arg(QDir::toNativeSeparators(path))};
}

// Reads the module with its progress in the status strip, which is cleared afterwards.
ModuleConfig readModule(frmMain &main)
{
    const ModuleConfig module = ReadModuleConfig([&main](int ch, int channels) {
        main.ShowNotice(LoadResString(TextProgress).arg(ch).arg(channels), 0);
    });
    main.ShowNotice(QString(), 0);
    return module;
}

QString stoppedNote(const ModuleConfig &module)
{
    if (module.complete)
        return {};
    // A channel when the read stopped inside the channels, given with the channel count; otherwise
    // the other text. The window is shown only once the kind is known, so a zero here means a
    // module-wide read failed.
    return module.failedChannel > 0
               ? LoadResString(TextStoppedAtChannel).arg(module.failedChannel).arg(module.channels)
               : LoadResString(TextStoppedAfterChannels);
}

// The module read (the caller holds the command) and compared with `other`.
void compareModuleWith(const ConfigSnapshot &other, const CompareSide &otherSide)
{
    frmMain &main = Forms::get<frmMain>();
    if (!OpenLink())
        return;
    const ModuleConfig module = readModule(main);
    if (ModuleCommand::Cancelled())
        return; // ended quietly (Disconnect, Exit, a lost port): nothing more to tell
    // An incomplete read is reported but still compared. module.read tells CompareConfigs which of
    // the module's settings were actually read, since the rest keep a snapshot's start values.
    if (!module.complete)
        MsgBox(LoadResString(TextUploadIncomplete), MsgIcon::Critical,
               LoadResString(TextWindowTitle));
    if (!module.config.kind)
        return; // the model is not known: nothing of its configuration was read

    // Identity rows 1 and 4 are the model name and the serial number.
    const CompareSide moduleSide{
        LoadResString(TextModule),
        LoadResString(TextModuleDescription).arg(module.identity[1], module.identity[4])};
    frmCompare::Show(CompareConfigs(module.config, other, CurrentUiLanguage(), module.read),
                     moduleSide, otherSide, stoppedNote(module));
}

} // namespace

// ---- the window ----

frmCompare::frmCompare(QWidget *owner)
    : QWidget(owner, Qt::Window), m_monitor([this](MonitorEvent event) {
          // Save CSV is enabled only on an Ended event and disabled on any other event except
          // SweepDone, which leaves it as it is.
          if (event != MonitorEvent::SweepDone)
              cmdSaveCsv->setEnabled(event == MonitorEvent::Ended);
      })
{
    setObjectName(QStringLiteral("frmCompare"));
    // This window does not count toward quitting when the last window closes, so closing it never
    // ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(LoadResString(TextWindowTitle));

    auto label = [this](const char *name) {
        QLabel *l = CaptionLabel(this, name);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    lblA = label("lblA");
    lblB = label("lblB");
    lblNote = label("lblNote");
    // The note carries where a module read stopped and is drawn in red.
    QPalette warning = lblNote->palette();
    warning.setColor(QPalette::WindowText, QColor(192, 0, 0));
    lblNote->setPalette(warning);
    lblSummary = label("lblSummary");
    QFont bold = lblSummary->font();
    bold.setBold(true);
    lblSummary->setFont(bold);
    lblNotCompared = label("lblNotCompared");

    // Four columns, read-only and selected by whole rows; each row is one text line high plus 8
    // pixels.
    grdDiff = new QTableWidget(0, 4, this);
    grdDiff->setObjectName(QStringLiteral("grdDiff"));
    grdDiff->setAccessibleName(windowTitle());
    grdDiff->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDiff->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDiff->setAlternatingRowColors(true);
    grdDiff->setWordWrap(false);
    grdDiff->verticalHeader()->hide();
    grdDiff->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdDiff->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    grdDiff->horizontalHeader()->setStretchLastSection(true);
    grdDiff->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    cmdCopy = PushButton(this, "cmdCopy", LoadResString(TextCopy));
    cmdSaveCsv = PushButton(this, "cmdSaveCsv", LoadResString(TextSaveCsv));
    cmdClose = PushButton(this, "cmdClose", LoadResString(TextClose));
    connect(cmdCopy, &QPushButton::clicked, this, &frmCompare::cmdCopy_Click);
    connect(cmdSaveCsv, &QPushButton::clicked, this, &frmCompare::cmdSaveCsv_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdSaveCsv);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblA);
    layout->addWidget(lblB);
    layout->addWidget(lblNote);
    layout->addWidget(lblSummary);
    layout->addWidget(lblNotCompared);
    layout->addWidget(grdDiff, 1);
    layout->addLayout(buttons);
    resize(680, 440);
}

frmCompare &frmCompare::Show(const ConfigComparison &comparison, const CompareSide &a,
                             const CompareSide &b, const QString &note)
{
    QPointer<frmCompare> &window = openWindow();
    if (!window) {
        frmMain &main = Forms::get<frmMain>();
        // Parented to the main window but shown as its own top-level window through Qt::Window, so
        // it is destroyed with the main window and the QPointer clears.
        window = new frmCompare(&main);
        // Over the middle of the main window, not wherever the desktop puts a new window.
        window->move(main.frameGeometry().center() - window->rect().center());
    }
    // Refilled every time, so a second comparison replaces the first in the same window.
    window->fill(comparison, a, b, note);
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
    } else {
        window->show();
    }
    return *window;
}

void frmCompare::keyPressEvent(QKeyEvent *event)
{
    // Escape closes it, as it would a dialog.
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

frmCompare *frmCompare::IfOpen()
{
    // Null when no comparison window exists.
    return openWindow();
}

void frmCompare::fill(const ConfigComparison &comparison, const CompareSide &a,
                      const CompareSide &b, const QString &note)
{
    // Kept so that Text and SaveCsvTo rebuild the comparison from its data rather than from the
    // table's cells.
    m_comparison = comparison;
    m_a = a;
    m_b = b;
    lblA->setText(QStringLiteral("A: ") + a.description);
    lblB->setText(QStringLiteral("B: ") + b.description);
    lblNote->setText(note);
    lblNote->setVisible(!note.isEmpty());
    const QStringList summary = ComparisonSummary(comparison, a.title, b.title);
    // The first summary line is the bold headline; any further lines go to lblNotCompared, which
    // is hidden when there are none.
    lblSummary->setText(summary.first());
    lblNotCompared->setText(summary.mid(1).join(QLatin1Char('\n')));
    lblNotCompared->setVisible(summary.size() > 1);

    const QList<QStringList> table = ComparisonTable(comparison, a.title, b.title);
    // Row 0 of the table is the header and the others become grid rows, so a table of one row
    // leaves the grid empty.
    grdDiff->setHorizontalHeaderLabels(table.first());
    grdDiff->setRowCount(int(table.size() - 1));
    for (int r = 1; r < table.size(); ++r) {
        for (int c = 0; c < table[r].size(); ++c)
            grdDiff->setItem(r - 1, c, new QTableWidgetItem(table[r][c]));
    }
    // Each column as wide as its widest text and a little more; the last takes the rest.
    for (int c = 0; c + 1 < grdDiff->columnCount(); ++c) {
        grdDiff->resizeColumnToContents(c);
        // Two average character widths of spare room; the last column is left to stretch.
        grdDiff->setColumnWidth(c, grdDiff->columnWidth(c) + 2 * fontMetrics().averageCharWidth());
    }
    // No cell is current after a refill, so no row looks chosen.
    grdDiff->setCurrentCell(-1, -1);
}

QString frmCompare::Text() const
{
    // The same lines the window shows, the note only when there is one, then the comparison as
    // text.
    return lblA->text() + QLatin1Char('\n') + lblB->text() + QLatin1Char('\n') +
           (lblNote->text().isEmpty() ? QString() : lblNote->text() + QLatin1Char('\n')) +
           ComparisonText(m_comparison, m_a.title, m_b.title);
}

void frmCompare::cmdCopy_Click()
{
    QApplication::clipboard()->setText(Text());
    // The notice appears only while the window's parent is the main window.
    if (auto *main = qobject_cast<frmMain *>(parentWidget()))
        main->ShowNotice(LoadResString(TextCopied));
}

bool frmCompare::SaveCsvTo(const QString &path, QString *error) const
{
    const QByteArray csv = ComparisonCsv(m_comparison, m_a.title, m_b.title);
    // Written beside the old file and put in its place only when complete.
    QSaveFile file(path);
    // A failed open, a short write or a failed commit all end here: the error text is taken before
    // cancelWriting drops the unfinished file.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

void frmCompare::cmdSaveCsv_Click()
{
    // A default name stamped with the current date and time to the second, so repeated saves do
    // not propose the same name.
    const QString name =
        QStringLiteral("tarvik-compare-%1.csv")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QFileDialog dialog(this, LoadResString(TextSaveTitle), QDir(UserFilesFolder()).filePath(name),
                       LoadResString(TextCsvFiles));
    dialog.setObjectName(QStringLiteral("dlgSaveCompare"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets .csv.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // Cancelling or choosing nothing writes nothing and shows no message.
    if (ShowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    QString error;
    if (!SaveCsvTo(path, &error)) {
        MsgBox(LoadResString(TextSaveFailed).arg(error), MsgIcon::Exclamation, windowTitle());
        return;
    }
    if (auto *main = qobject_cast<frmMain *>(parentWidget()))
        main->ShowNotice(LoadResString(TextSaved).arg(QDir::toNativeSeparators(path)));
}

// ---- the commands ----

void CompareWithFile()
{
    // The module command is held before the file is asked for and kept for the whole read and
    // compare; nothing happens when it cannot be had.
    ModuleCommand command;
    if (!command)
        return;
    const QString name = AskFileName(LoadResString(TextModuleFileTitle), QFileDialog::AcceptOpen);
    if (name.isEmpty())
        return;
    // A file that does not read has already been reported to the user; nothing is compared.
    const std::optional<ConfigSnapshot> file = OpenConfigFile(name);
    if (!file)
        return;
    compareModuleWith(*file, fileSide(name));
}

void CompareModuleWith(const ConfigSnapshot &other, const CompareSide &side)
{
    ModuleCommand command;
    if (!command)
        return;
    // The command held here is what compareModuleWith requires of its caller.
    compareModuleWith(other, side);
}

void CompareTwoFiles()
{
    // No module command is taken, since only files are read. Each file is read and checked before
    // the next is asked for, so a bad first file ends the command early.
    const QString first = AskFileName(LoadResString(TextFirstFileTitle), QFileDialog::AcceptOpen);
    if (first.isEmpty())
        return;
    const std::optional<ConfigSnapshot> a = OpenConfigFile(first);
    if (!a)
        return;
    const QString second = AskFileName(LoadResString(TextSecondFileTitle), QFileDialog::AcceptOpen);
    if (second.isEmpty())
        return;
    const std::optional<ConfigSnapshot> b = OpenConfigFile(second);
    if (!b)
        return;
    CompareSide sideA = fileSide(first);
    CompareSide sideB = fileSide(second);
    if (sideA.title == sideB.title) { // the same name in two folders: the columns need more
        sideA.title = QDir::toNativeSeparators(first);
        sideB.title = QDir::toNativeSeparators(second);
    }
    // Both sides come from files, so no list of read settings is passed.
    frmCompare::Show(CompareConfigs(*a, *b, CurrentUiLanguage()), sideA, sideB);
}

// ---- the File menu ----

CompareCommands::CompareCommands(frmMain &main) : QObject(&main)
{
    setObjectName(QStringLiteral("CompareCommands"));
    QMenu *file = main.mnuFile->menu();
    mnuFileCompare = new QAction(LoadResString(TextCompareWithFile), file);
    mnuFileCompare->setObjectName(QStringLiteral("mnuFileCompare"));
    mnuFileCompareFiles = new QAction(LoadResString(TextCompareTwoFiles), file);
    mnuFileCompareFiles->setObjectName(QStringLiteral("mnuFileCompareFiles"));
    // A separator and both commands go before mnuFileBar0, in that order, so they sit together
    // just above it.
    QAction *bar = file->insertSeparator(main.mnuFileBar0);
    bar->setObjectName(QStringLiteral("mnuFileBarCompare"));
    file->insertAction(main.mnuFileBar0, mnuFileCompare);
    file->insertAction(main.mnuFileBar0, mnuFileCompareFiles);

    // Reading the module is offered when the Upload is: from its menu or its toolbar button.
    QAction *uploadItem = main.mnuConfigUpload;
    QAction *configMenu = main.mnuConfig;
    QAction *uploadButton = main.button(QStringLiteral("ConfigUpload"));
    auto follow = [uploadItem, configMenu, uploadButton, this] {
        // Enabled when the Upload menu item and the Config menu are both enabled, or when the
        // Upload toolbar button is; recomputed on every enabledChanged of any of the three.
        mnuFileCompare->setEnabled((uploadItem->isEnabled() && configMenu->isEnabled()) ||
                                   uploadButton->isEnabled());
    };
    // Set once now, so the first state is right before any signal arrives.
    follow();
    for (QAction *action : {uploadItem, configMenu, uploadButton})
        connect(action, &QAction::enabledChanged, this, follow);
    connect(mnuFileCompare, &QAction::triggered, this, [] { CompareWithFile(); });
    connect(mnuFileCompareFiles, &QAction::triggered, this, [] { CompareTwoFiles(); });
}

CompareCommands &InstallCompareCommands(frmMain &main)
{
    // Installing twice returns the first object, so the menu never gets the commands twice.
    if (CompareCommands *commands = CompareCommandsOf(main))
        return *commands;
    return *new CompareCommands(main);
}

CompareCommands *CompareCommandsOf(const frmMain &main)
{
    // Only a direct child of the main window counts; null before installation.
    return main.findChild<CompareCommands *>(QString(), Qt::FindDirectChildrenOnly);
}
