/*
 * Shows the configuration history of modules in a window of its own and acts on the configurations
 * kept with its events. Reload asks HistoryRecorder::Current() for the modules its store knows and
 * fills the module grid. Choosing a module runs fillTimeline, which rebuilds m_events from the
 * store's timeline under the channel and kind filters and builds a tree in which the rows of a
 * whole write sit under that write. Each tree item carries its index into m_events, so eventOf can
 * turn the current or selected items back into events, and updateCommands enables the buttons from
 * those events and from m_monitoring. The buttons can show the snapshot the current event keeps,
 * compare it with the module, with a file or with a second snapshot, save it as a configuration
 * file, or restore it to the connected module, and the filtered timeline can be exported as CSV.
 */
#include "files/frmHistory.h"

#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "base/Widgets.h"
#include "files/ConfigCompare.h"
#include "files/ConfigFile.h"
#include "files/Files.h"
#include "files/Transfer.h"
#include "files/frmCompare.h"
#include "history/HistoryRecorder.h"
#include "link/ItemMap.h"
#include "link/ModuleCommand.h"
#include "model/Globals.h"
#include "model/ModuleImage.h"
#include "panels/PanelOfKind.h"
#include "trend/CsvRow.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <array>
#include <initializer_list>
#include <utility>

namespace {

// Resource numbers for LoadResString. Some are bases: a column, a module field or a HistoryKind is
// added to TextModelHead, TextTimeHead or TextKindConnect, so the numbers after each base must
// stay in that order.
enum Text
{
    TextTitle = 5300,
    TextModelHead = 5303, // then serial, location, first seen, last seen, changes
    TextTimeHead = 5309,  // then event, channel, setting, old -> new, outcome, operator, host, detail
    TextAllChannels = 5318,
    TextAllKinds = 5319,
    TextKindConnect = 5320, // the kinds in the order of HistoryKind
    TextShow = 5328,
    TextCompareModule = 5329,
    TextCompareFile = 5330,
    TextCompareTwo = 5331,
    TextSaveAs = 5332,
    TextRestore = 5333,
    TextExport = 5334,
    TextClose = 5335,
    TextChannelFilter = 5336,
    TextKindFilter = 5337,
    TextSnapshotChoice = 5338,
    TextSnapshotAfter = 5339,
    TextSnapshotBefore = 5340,
    TextNoRecorder = 5341,
    TextNotKept = 5342,
    TextNoModules = 5343,
    TextFoundBy = 5344,
    TextWrittenBy = 5345,
    TextBeforeBy = 5346,
    TextConfigurationOf = 5347,
    TextNotConnected = 5348,
    TextOtherModule = 5349,
    TextOtherKind = 5350,
    TextDoesNotRead = 5351,
    TextRestoreQuestion = 5352,
    TextKnownTitle = 5353,
    TextNothingKnown = 5354,
    TextRestoreButton = 5355,
    TextCancel = 5356,
    TextSaved = 5357,
    TextCannotWrite = 5358,
    TextExported = 5359,
    TextMissing = 5361,
    TextSaveTitle = 5362,
    TextExportTitle = 5363,
    TextConfigFiles = 5364,
    TextValueHead = 5366,
    TextSnapshotDescription = 5367,
    TextRestoreTitle = 5368,
    TextOldValue = 5369,
    TextNewValue = 5370,
    TextPartOf = 5371,
    TextShowTitle = 5372,
    TextCsvFiles = 4707,
};

// The kinds offered by the kind filter, in their order in the combo box after "all". Each entry
// stores int(kind) as its data, and fillTimeline turns that back into a HistoryKind.
const std::array<HistoryKind, 7> FilterKinds{
    HistoryKind::Connect, HistoryKind::Write,       HistoryKind::Download, HistoryKind::Restore,
    HistoryKind::Restart, HistoryKind::Calibration, HistoryKind::Location,
};

// The settings as the history names them, and the number of the name the user reads.
const std::array<std::pair<const char *, int>, 22> SettingTexts{{
    {"Restart", 5378},
    {"Input type", 5379},
    {"Discrete output", 5380},
    {"Count preset", 5381},
    {"Pulse edge", 5382},
    {"Count zero", 5383},
    {"Rate memory", 5384},
    {"Line noise filter", 5385},
    {"Filter time constant", 5386},
    {"Zero/span state", 5387},
    {"Zero offset", 5388},
    {"Span coefficient", 5389},
    {"Burnout", 5390},
    {"Compensation", 5391},
    {"CJM temperature", 5392},
    {"CJM voltage", 5393},
    {"CJC switch", 5394},
    {"Modbus node", 5395},
    {"Modbus baud rate", 5396},
    {"Modbus parity", 5397},
    {"Modbus stop bits", 5398},
    {"Modbus float order", 5399},
}};

// A setting's name in the user interface's language; a name this version does not know (a later
// version's) as the history keeps it.
QString settingText(const QString &stored)
{
    // A linear, case-sensitive match on the stored English name. For example "Burnout" gives
    // LoadResString(5390).
    for (const auto &[name, text] : SettingTexts) {
        if (stored == QLatin1String(name))
            return LoadResString(text);
    }
    return stored;
}

// The window that Open made, or null. QPointer becomes null when the window is deleted, so after
// that Open builds a new one.
QPointer<frmHistory> &openWindow()
{
    static QPointer<frmHistory> window;
    return window;
}

QString kindText(HistoryKind kind)
{
    // A kind's text is found at TextKindConnect plus the enum's value, so the resource texts must
    // follow the order of HistoryKind.
    return LoadResString(TextKindConnect + int(kind));
}

// Times as the user reads them: the PC's local time, to the second.
QString localTime(const QDateTime &utc)
{
    // An invalid time gives an empty cell instead of a text for a null date.
    return utc.isValid() ? utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         : QString();
}

// The time of an event for a file: ISO 8601 with the offset the PC had then.
QString isoTime(const HistoryEvent &e)
{
    // Uses the offset kept with the event, not the PC's present one, so an exported row shows the
    // same wall time wherever and whenever it is exported. An offset of 3600 gives a time ending
    // in "+01:00".
    return e.time.toOffsetFromUtc(e.utcOffsetSeconds).toString(Qt::ISODateWithMs);
}

QString operatorText(const HistoryEvent &e)
{
    // The operator's name when one is kept, else the login.
    return e.operatorName.isEmpty() ? e.operatorLogin : e.operatorName;
}

QString changeText(const HistoryEvent &e)
{
    // An empty cell when neither value is known. When only one side is known, the other side is
    // left blank, so an unknown old value with new "5" gives " → 5".
    if (!e.oldValue && !e.newValue)
        return {};
    return QStringLiteral("%1 \u2192 %2").arg(e.oldValue.value_or(QString()),
                                              e.newValue.value_or(QString()));
}

QString outcomeText(const HistoryEvent &e)
{
    return OutcomeText(e.outcome);
}

// A write the module confirmed has its echo in the detail: nothing the new value does not say.
QString detailText(const HistoryEvent &e)
{
    // The comparison ignores surrounding blanks: a new value "3 " with the detail "3" leaves the
    // detail cell empty. TimelineCsv writes the detail unfiltered.
    const bool echo = e.outcome == HistoryOutcome::Confirmed && e.newValue &&
                      e.detail.trimmed() == e.newValue->trimmed();
    return echo ? QString() : e.detail;
}

// One tree row. The order must match the ColColumns headings read from TextTimeHead: time, kind,
// channel, setting, change, outcome, operator, host, detail.
QStringList eventCells(const HistoryEvent &e)
{
    return {localTime(e.time),
            kindText(e.kind),
            e.channel ? QString::number(*e.channel) : QString(),
            settingText(e.setting),
            changeText(e),
            outcomeText(e),
            operatorText(e),
            e.host,
            detailText(e)};
}

// Reads `count` consecutive resource texts from `first`, so headings(TextModelHead, ModColumns)
// takes 5303 onward.
QStringList headings(int first, int count)
{
    QStringList heads;
    for (int i = 0; i < count; ++i)
        heads << LoadResString(first + i);
    return heads;
}

// Returns false with *error set (when error is given) from the QSaveFile's error text.
// cancelWriting drops the unfinished write, so a file that was already there stays as it was.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // Written beside the old file and put in its place only when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

// The text goes to the main window's notice line, and is dropped when the main window is not
// loaded.
void notice(const QString &text)
{
    if (frmMain *main = Forms::ifLoaded<frmMain>())
        main->ShowNotice(text);
}

// The newest value the module image holds of an item on one of the channels.
std::optional<QString> imageValue(int16_t item, std::initializer_list<int16_t> channels)
{
    // Picks the value with the largest atMs among the given channels. If channel 0 was read at
    // 1000 ms and channel 1 at 2000 ms, channel 1's value wins. Returns nullopt when no channel
    // has a value, and the result is trimmed.
    std::optional<ImageValue> newest;
    for (int16_t ch : channels) {
        const std::optional<ImageValue> v = ModuleImage::Instance().Value(item, ch);
        if (v && (!newest || v->atMs > newest->atMs))
            newest = v;
    }
    return newest ? std::optional<QString>(newest->value.trimmed()) : std::nullopt;
}

// Leaves the field unchanged when there is no value or the text is not an integer. "12" sets 12,
// while "1.5" or "" changes nothing.
void takeNumber(int16_t &field, const std::optional<QString> &value)
{
    bool ok = false;
    const int number = value ? value->toInt(&ok) : 0;
    if (ok)
        field = int16_t(number);
}

// What the module on the line holds as far as the program knows: the configuration the history
// knows it by (found or written whole), with the settings read or written since on top (an
// editor's write changes the module, not that configuration). nullopt when none is known.
std::optional<ConfigSnapshot> moduleAsKnown()
{
    // With no recorder, no known configuration text, or a text that does not parse, the result is
    // nullopt, and the image is never used on its own.
    HistoryRecorder *recorder = HistoryRecorder::Current();
    const QString text = recorder ? recorder->KnownConfiguration() : QString();
    std::optional<ConfigSnapshot> config =
        text.isEmpty() ? std::nullopt : ParseConfigFile(text.toUtf8());
    if (!config)
        return std::nullopt;
    // The per-channel arrays are indexed by channel number 1 to 16. Only channels with an integer
    // value in the image override the known configuration.
    for (int16_t ch = 1; ch <= 16; ++ch) {
        takeNumber(config->typeCode[std::size_t(ch)], imageValue(Item::InputType, {ch}));
        takeNumber(config->cjcSwitch[std::size_t(ch)], imageValue(Item::CjcSwitch, {ch}));
    }
    // One burnout type stands for every channel; the module reads it with channel 1.
    takeNumber(config->burnout, imageValue(Item::Burnout, {0, 1}));
    // The filter time constant is kept as text, so the trimmed image value replaces it without
    // conversion.
    if (const auto filter = imageValue(Item::FilterConst, {0, 1}))
        config->filter = *filter;
    // The line noise filter is replaced only when the image holds a value for it.
    if (const auto noise = imageValue(Item::LineNoise, {0, 1})) {
        int16_t value = 0;
        takeNumber(value, noise);
        config->lineNoise = value;
    }
    // The discrete output setting counts only for the UT8 kind, and it is read on channel 1.
    if (config->kind == KindUt8)
        takeNumber(config->alarm, imageValue(Item::DiscreteOutput, {1}));
    return config;
}

// The configuration before a restore, as the program knows it, against the one to be written.
bool confirmRestore(QWidget *owner, const QString &question, const ConfigSnapshot &config,
                    const QString &title)
{
    // A modal dialog that returns true only when the Restore button accepts it. Cancel, Escape or
    // closing the window all return false.
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("dlgRestore"));
    dialog.setWindowTitle(LoadResString(TextRestoreTitle));
    auto *layout = new QVBoxLayout(&dialog);
    QLabel *lblQuestion = CaptionLabel(&dialog, QStringLiteral("lblQuestion"), question);
    lblQuestion->setWordWrap(true);
    layout->addWidget(lblQuestion);

    // When nothing is known about the module, a single line says so and no table is shown. The
    // restore can still be confirmed.
    const std::optional<ConfigSnapshot> known = moduleAsKnown();
    QLabel *lblSummary = CaptionLabel(&dialog, QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    layout->addWidget(lblSummary);
    if (known) {
        const QString knownTitle = LoadResString(TextKnownTitle);
        const ConfigComparison comparison = CompareConfigs(*known, config, CurrentUiLanguage());
        lblSummary->setText(ComparisonSummary(comparison, knownTitle, title).join('\n'));
        const QList<QStringList> table = ComparisonTable(comparison, knownTitle, title);
        // The first row of ComparisonTable holds the headings, so the grid gets one row fewer than
        // the table. Data row r goes to grid row r - 1.
        auto *grid = new QTableWidget(int(table.size() - 1), int(table.first().size()), &dialog);
        grid->setObjectName(QStringLiteral("grdDiff"));
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setHorizontalHeaderLabels(table.first());
        for (int r = 1; r < table.size(); ++r) {
            for (int c = 0; c < table[r].size(); ++c)
                grid->setItem(r - 1, c, new QTableWidgetItem(table[r][c]));
        }
        grid->resizeColumnsToContents();
        layout->addWidget(grid, 1);
    } else {
        lblSummary->setText(LoadResString(TextNothingKnown));
    }

    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *ok = PushButton(&dialog, QStringLiteral("cmdOK"), LoadResString(TextRestoreButton));
    QPushButton *cancel = PushButton(&dialog, QStringLiteral("cmdCancel"), LoadResString(TextCancel));
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    cancel->setDefault(true); // a stray Return writes nothing
    dialog.resize(560, 380);
    return ShowModal(dialog) == QDialog::Accepted;
}

// A configuration in words, setting by setting, in a window that only shows.
void showConfiguration(QWidget *owner, const ConfigSnapshot &config, const QString &description)
{
    // A window that is not modal, is deleted when it closes and does not keep the application
    // running. Several can be open at once, because each call makes a new one.
    auto *window = new QWidget(owner, Qt::Window);
    window->setObjectName(QStringLiteral("frmSnapshot"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(LoadResString(TextShowTitle));
    auto *layout = new QVBoxLayout(window);
    QLabel *label = CaptionLabel(window, QStringLiteral("lblSnapshot"), description);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    const UiLanguage language = CurrentUiLanguage();
    // A snapshot without a kind lists the settings of KindNone.
    const int kind = config.kind.value_or(KindNone);
    const SettingList settings = SettingsOfKind(kind);
    // Row 0 holds the model line, and each setting follows on the row below it, which is why the
    // count is one more than the number of settings.
    auto *grid = new QTableWidget(int(settings.size()) + 1, 3, window);
    grid->setObjectName(QStringLiteral("grdSettings"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(window->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The channel and setting headings reuse the timeline's column texts, and the third column has
    // a heading of its own.
    grid->setHorizontalHeaderLabels({LoadResString(TextTimeHead + int(frmHistory::ColChannel)),
                                     LoadResString(TextTimeHead + int(frmHistory::ColSetting)),
                                     LoadResString(TextValueHead)});
    grid->setItem(0, 1, new QTableWidgetItem(LoadResString(TextModelHead)));
    grid->setItem(0, 2, new QTableWidgetItem(KindText(kind, language)));
    for (int r = 0; r < settings.size(); ++r) {
        const SettingId &s = settings[r];
        // Only input type and CJC switch are per channel, so only those rows show s.index in the
        // channel column.
        const bool perChannel = s.sort == SettingId::InputType || s.sort == SettingId::CjcSwitch;
        grid->setItem(r + 1, 0,
                      new QTableWidgetItem(perChannel ? QString::number(s.index) : QString()));
        grid->setItem(r + 1, 1, new QTableWidgetItem(SettingName(s, language)));
        grid->setItem(r + 1, 2, new QTableWidgetItem(SettingValueText(config, s, language)));
    }
    grid->resizeColumnsToContents();
    // Clears the current cell, so no cell is highlighted when the window opens.
    grid->setCurrentCell(-1, -1);
    layout->addWidget(grid, 1);
    QPushButton *close = PushButton(window, QStringLiteral("cmdClose"), LoadResString(TextClose));
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    layout->addLayout(row);
    window->resize(460, 560);
    // Centred over the owner window.
    window->move(owner->frameGeometry().center() - window->rect().center());
    window->show();
}

} // namespace

// ---- the window ----

frmHistory::frmHistory(QWidget *owner)
    : QWidget(owner, Qt::Window), m_monitor([this](MonitorEvent event) {
          // A finished sweep says nothing about whether monitoring runs, so it is ignored. Every
          // other event except Ended means monitoring is running, and the buttons follow at once.
          if (event == MonitorEvent::SweepDone)
              return;
          m_monitoring = event != MonitorEvent::Ended;
          updateCommands();
      })
{
    setObjectName(QStringLiteral("frmHistory"));
    // Closing this window never ends the application, even when it is the last one shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(LoadResString(TextTitle));
    buildControls();
    resize(980, 620);
}

void frmHistory::buildControls()
{
    lblNoHistory = CaptionLabel(this, QStringLiteral("lblNoHistory"));
    lblNoHistory->setWordWrap(true);
    lblNoHistory->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Every column is editable by trigger, but fillModules removes the editable flag from every
    // cell except the location. Typing on a selected row therefore starts editing only the
    // location.
    grdModules = new QTableWidget(0, ModColumns, this);
    grdModules->setObjectName(QStringLiteral("grdModules"));
    grdModules->setAccessibleName(LoadResString(TextTitle));
    grdModules->setHorizontalHeaderLabels(headings(TextModelHead, ModColumns));
    grdModules->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdModules->setSelectionMode(QAbstractItemView::SingleSelection);
    grdModules->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    grdModules->verticalHeader()->hide();
    grdModules->horizontalHeader()->setStretchLastSection(true);
    grdModules->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The module list is limited to about nine text lines, so the timeline below keeps most of the
    // room.
    grdModules->setMaximumHeight(fontMetrics().height() * 9);
    // cellChanged also fires while fillModules fills the grid; locationEdited ignores those calls
    // through m_filling.
    connect(grdModules, &QTableWidget::cellChanged, this, &frmHistory::locationEdited);
    // While fillModules fills and selects a row this does nothing, because fillModules calls
    // fillTimeline once itself at the end.
    connect(grdModules, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            fillTimeline();
    });

    cboChannel = new QComboBox(this);
    cboChannel->setObjectName(QStringLiteral("cboChannel"));
    cboChannel->addItem(LoadResString(TextAllChannels));
    // Index 0, "all", has no data. fillTimeline treats index 0 as no channel filter and reads
    // channels 1 to 16 from the item data.
    for (int ch = 1; ch <= 16; ++ch)
        cboChannel->addItem(QString::number(ch), ch);
    cboKind = new QComboBox(this);
    cboKind->setObjectName(QStringLiteral("cboKind"));
    cboKind->addItem(LoadResString(TextAllKinds));
    for (HistoryKind kind : FilterKinds)
        cboKind->addItem(kindText(kind), int(kind));
    // Any change of either filter rebuilds the timeline at once.
    for (QComboBox *filter : {cboChannel, cboKind})
        connect(filter, &QComboBox::currentIndexChanged, this, [this] { fillTimeline(); });
    QLabel *lblChannel = CaptionLabel(this, QStringLiteral("lblChannel"),
                                      LoadResString(TextChannelFilter));
    lblChannel->setBuddy(cboChannel);
    QLabel *lblKind = CaptionLabel(this, QStringLiteral("lblKind"), LoadResString(TextKindFilter));
    lblKind->setBuddy(cboKind);
    cboChannel->setAccessibleName(lblChannel->text());
    cboKind->setAccessibleName(lblKind->text());

    tvwTimeline = new QTreeWidget(this);
    tvwTimeline->setObjectName(QStringLiteral("tvwTimeline"));
    tvwTimeline->setColumnCount(ColColumns);
    tvwTimeline->setHeaderLabels(headings(TextTimeHead, ColColumns));
    tvwTimeline->setAccessibleName(LoadResString(TextTitle));
    tvwTimeline->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvwTimeline->setAlternatingRowColors(true);
    tvwTimeline->setUniformRowHeights(true);
    tvwTimeline->setRootIsDecorated(true);
    // Compare Two depends on the selection and the other buttons depend on the current item, so
    // both signals refresh the commands.
    connect(tvwTimeline, &QTreeWidget::itemSelectionChanged, this,
            &frmHistory::currentEventChanged);
    connect(tvwTimeline, &QTreeWidget::currentItemChanged, this,
            &frmHistory::currentEventChanged);

    cboSnapshot = new QComboBox(this);
    cboSnapshot->setObjectName(QStringLiteral("cboSnapshot"));
    // Index 0 is the snapshot after the event and index 1 the one before it. currentEventChanged
    // and chosenSnapshot rely on this order.
    cboSnapshot->addItem(LoadResString(TextSnapshotAfter));
    cboSnapshot->addItem(LoadResString(TextSnapshotBefore));
    QLabel *lblSnapshot = CaptionLabel(this, QStringLiteral("lblSnapshotChoice"),
                                       LoadResString(TextSnapshotChoice));
    lblSnapshot->setBuddy(cboSnapshot);
    cboSnapshot->setAccessibleName(lblSnapshot->text());

    cmdShow = PushButton(this, QStringLiteral("cmdShow"), LoadResString(TextShow));
    cmdCompareModule =
        PushButton(this, QStringLiteral("cmdCompareModule"), LoadResString(TextCompareModule));
    cmdCompareFile =
        PushButton(this, QStringLiteral("cmdCompareFile"), LoadResString(TextCompareFile));
    cmdCompareTwo =
        PushButton(this, QStringLiteral("cmdCompareTwo"), LoadResString(TextCompareTwo));
    cmdSaveAs = PushButton(this, QStringLiteral("cmdSaveAs"), LoadResString(TextSaveAs));
    cmdRestore = PushButton(this, QStringLiteral("cmdRestore"), LoadResString(TextRestore));
    cmdExport = PushButton(this, QStringLiteral("cmdExport"), LoadResString(TextExport));
    cmdClose = PushButton(this, QStringLiteral("cmdClose"), LoadResString(TextClose));
    connect(cmdShow, &QPushButton::clicked, this, &frmHistory::cmdShow_Click);
    connect(cmdCompareModule, &QPushButton::clicked, this, &frmHistory::cmdCompareModule_Click);
    connect(cmdCompareFile, &QPushButton::clicked, this, &frmHistory::cmdCompareFile_Click);
    connect(cmdCompareTwo, &QPushButton::clicked, this, &frmHistory::cmdCompareTwo_Click);
    connect(cmdSaveAs, &QPushButton::clicked, this, &frmHistory::cmdSaveAs_Click);
    connect(cmdRestore, &QPushButton::clicked, this, &frmHistory::cmdRestore_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frmHistory::cmdExport_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    auto *filters = new QHBoxLayout;
    filters->addWidget(lblChannel);
    filters->addWidget(cboChannel);
    filters->addSpacing(16);
    filters->addWidget(lblKind);
    filters->addWidget(cboKind);
    filters->addStretch(1);
    filters->addWidget(cmdExport);
    auto *snapshot = new QHBoxLayout;
    snapshot->addWidget(lblSnapshot);
    snapshot->addWidget(cboSnapshot);
    for (QPushButton *b : {cmdShow, cmdCompareModule, cmdCompareFile, cmdCompareTwo, cmdSaveAs,
                           cmdRestore})
        snapshot->addWidget(b);
    snapshot->addStretch(1);
    snapshot->addWidget(cmdClose);
    // Reload hides all of these together when there is no history. lblNoHistory and cmdClose are
    // not listed, so they stay visible.
    m_historyControls = {grdModules, lblChannel, cboChannel, lblKind,   cboKind,
                         cmdExport,  tvwTimeline, lblSnapshot, cboSnapshot, cmdShow,
                         cmdCompareModule, cmdCompareFile, cmdCompareTwo, cmdSaveAs, cmdRestore};
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblNoHistory);
    layout->addWidget(grdModules);
    layout->addLayout(filters);
    layout->addWidget(tvwTimeline, 1);
    layout->addLayout(snapshot);
}

// Reload runs before SelectModule, so the selection searches the current module list. On a later
// call, the user's chosen module is kept unless a connected module with a known serial number is
// on the line.
frmHistory &frmHistory::Open()
{
    QPointer<frmHistory> &window = openWindow();
    const bool made = !window;
    if (made) {
        frmMain &main = Forms::get<frmMain>();
        window = new frmHistory(&main);
        window->move(main.frameGeometry().center() - window->rect().center());
    }
    window->Reload();
    const ModuleImage &image = ModuleImage::Instance();
    if (made || (G.LinkUp && !image.Serial().isEmpty()))
        window->SelectModule(image.Model(), image.Serial());
    // Bringing a visible window to the front triggers WindowActivate, which reloads the history
    // again through event.
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
    } else {
        window->show();
    }
    return *window;
}

frmHistory *frmHistory::IfOpen()
{
    return openWindow();
}

// Each activation rebuilds m_events and the tree items. A HistoryEvent pointer taken from eventOf
// must therefore be copied before anything, such as a message box, can bring this window forward
// again.
bool frmHistory::event(QEvent *e)
{
    // Brought to the front: what the program did meanwhile is in the history now.
    if (e->type() == QEvent::WindowActivate && isVisible())
        Reload();
    return QWidget::event(e);
}

// Escape (the Cancel key sequence) closes the window, and other keys go to QWidget.
void frmHistory::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Reasons are checked in order: no recorder, then a store that is not keeping history, with the
// store's own reason appended on a new line. Only when neither applies are the modules read.
void frmHistory::Reload()
{
    HistoryRecorder *recorder = HistoryRecorder::Current();
    QString why;
    if (!recorder) {
        why = LoadResString(TextNoRecorder);
    } else if (const HistoryStatus status = recorder->Store().status(); !status.keeping) {
        why = LoadResString(TextNotKept);
        if (!status.why.isEmpty())
            why += QLatin1Char('\n') + status.why;
    }
    // No history at all: the reason in place of lists that could only stay empty.
    for (QWidget *control : m_historyControls)
        control->setVisible(why.isEmpty());
    m_modules = recorder && why.isEmpty() ? recorder->Store().modules() : QList<HistoryModule>();
    // An empty module list shows its reason, but the controls stay visible because the loop above
    // has already shown them.
    if (why.isEmpty() && m_modules.isEmpty())
        why = LoadResString(TextNoModules);
    lblNoHistory->setText(why);
    lblNoHistory->setVisible(!why.isEmpty());
    fillModules();
}

void frmHistory::fillModules()
{
    // The choice is taken before the grid is cleared, so the same model and serial number can be
    // selected again afterwards. Without a previous choice, or when that module has gone, the
    // first row is selected.
    const std::optional<HistoryModule> before = chosenModule();
    m_filling = true;
    grdModules->clearContents();
    grdModules->setRowCount(int(m_modules.size()));
    int chosenRow = m_modules.isEmpty() ? -1 : 0;
    for (int r = 0; r < m_modules.size(); ++r) {
        const HistoryModule &m = m_modules[r];
        const QStringList cells{m.model,
                                m.serial,
                                m.location,
                                localTime(m.firstSeen),
                                localTime(m.lastSeen),
                                QString::number(m.changes)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Only the location column is editable; see locationEdited.
            if (c != ModLocation)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            grdModules->setItem(r, c, item);
        }
        if (before && before->model == m.model && before->serial == m.serial)
            chosenRow = r;
    }
    grdModules->resizeColumnsToContents();
    // The selection made here does not refill the timeline because m_filling is still true. The
    // explicit fillTimeline below does it exactly once.
    if (chosenRow >= 0)
        grdModules->selectRow(chosenRow);
    m_filling = false;
    fillTimeline();
}

// Selecting the row triggers the selection handler, which refills the timeline. Returns false,
// leaving the selection as it was, when no listed module has that model and serial number.
bool frmHistory::SelectModule(const QString &model, const QString &serial)
{
    for (int r = 0; r < m_modules.size(); ++r) {
        if (m_modules[r].model == model && m_modules[r].serial == serial) {
            grdModules->selectRow(r);
            return true;
        }
    }
    return false;
}

// Rows are selected whole and one at a time, so the first selected item's row identifies the
// module. A row outside m_modules gives nullopt.
std::optional<HistoryModule> frmHistory::chosenModule() const
{
    const QList<QTableWidgetItem *> selected = grdModules->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const int row = selected.first()->row();
    if (row < 0 || row >= m_modules.size())
        return std::nullopt;
    return m_modules[row];
}

void frmHistory::locationEdited(int row, int column)
{
    // Ignores edits made while filling, edits of other columns and rows that no longer match
    // m_modules.
    if (m_filling || column != ModLocation || row < 0 || row >= m_modules.size())
        return;
    HistoryRecorder *recorder = HistoryRecorder::Current();
    const QString location = grdModules->item(row, column)->text().trimmed();
    HistoryModule &module = m_modules[row];
    // The store is left alone when there is no recorder or the trimmed text equals the kept
    // location.
    if (!recorder || location == module.location)
        return;
    // When the store refuses the tag, module.location keeps the old text, and the Reload below
    // puts that text back in the cell.
    if (recorder->Store().setLocation(module.model, module.serial, location))
        module.location = location;
    // What the store now holds: the tag, or the one before when it could not be stored.
    QTimer::singleShot(0, this, [this] { Reload(); });
}

void frmHistory::fillTimeline()
{
    // The current event is remembered by id, so it can be made current again once the tree has
    // been rebuilt from fresh items.
    QUuid current;
    if (const HistoryEvent *e = eventOf(tvwTimeline->currentItem()))
        current = e->id;
    tvwTimeline->clear();
    m_events.clear();
    const std::optional<HistoryModule> module = chosenModule();
    HistoryRecorder *recorder = HistoryRecorder::Current();
    if (module && recorder) {
        TimelineFilter filter;
        // Index 0 of either filter means no filter on that field.
        if (cboChannel->currentIndex() > 0)
            filter.channel = cboChannel->currentData().toInt();
        if (cboKind->currentIndex() > 0)
            filter.kind = HistoryKind(cboKind->currentData().toInt());
        const QList<HistoryEvent> events =
            recorder->Store().timeline(module->model, module->serial, filter);
        // The rows of a whole write under it, in the order they were written; the rest newest
        // first, as the store gives them.
        QSet<QUuid> shownIds;
        // A row whose parent is in this list is placed under that parent. When the filter hides
        // the parent, for example by kind, the row appears on its own at the top level.
        for (const HistoryEvent &e : events)
            shownIds.insert(e.id);
        for (const HistoryEvent &e : events) {
            if (!e.parent.isNull() && shownIds.contains(e.parent))
                continue;
            m_events << e;
            QList<HistoryEvent> rows;
            for (const HistoryEvent &row : events) {
                // The store gives events newest first, so prepending reverses the rows into the
                // order they were written. An event with a null id never collects children.
                if (row.parent == e.id && !e.id.isNull())
                    rows.prepend(row);
            }
            m_events << rows;
        }
    }
    // Only top-level items are put in this map, so the tree is at most one level deep.
    QHash<QUuid, QTreeWidgetItem *> parents;
    for (int i = 0; i < m_events.size(); ++i) {
        const HistoryEvent &e = m_events[i];
        QTreeWidgetItem *parent = parents.value(e.parent);
        auto *item = parent ? new QTreeWidgetItem(parent, eventCells(e))
                            : new QTreeWidgetItem(tvwTimeline, eventCells(e));
        // The item keeps its index into m_events, which is how eventOf finds the event. The index
        // is only valid until the next rebuild.
        item->setData(0, Qt::UserRole, i);
        // Events that keep a snapshot show their kind in bold.
        if (!e.snapshotAfter.isEmpty() || !e.snapshotBefore.isEmpty()) {
            QFont bold = item->font(ColKind);
            bold.setBold(true);
            item->setFont(ColKind, bold);
        }
        if (!parent)
            parents.insert(e.id, item);
    }
    tvwTimeline->expandAll();
    // Every column but the last is sized to its contents, and the last stretches to fill the rest.
    for (int c = 0; c + 1 < ColColumns; ++c)
        tvwTimeline->resizeColumnToContents(c);
    // When the remembered event is filtered out this time, nothing is made current and the
    // snapshot commands stay disabled.
    if (!current.isNull())
        SelectEvent(current);
    updateCommands();
}

// Returns null for no item, or for an index outside m_events, which can happen with an item from a
// previous rebuild.
const HistoryEvent *frmHistory::eventOf(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    const int i = item->data(0, Qt::UserRole).toInt();
    return i >= 0 && i < m_events.size() ? &m_events[i] : nullptr;
}

bool frmHistory::SelectEvent(const QUuid &id)
{
    for (QTreeWidgetItemIterator it(tvwTimeline); *it; ++it) {
        if (const HistoryEvent *e = eventOf(*it); e && e->id == id) {
            tvwTimeline->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

// When the event keeps only one snapshot, the combo box is set to that one. With only a before
// snapshot the expression is true, giving index 1. Otherwise it gives 0. With both kept, the
// user's choice stands.
void frmHistory::currentEventChanged()
{
    const HistoryEvent *e = eventOf(tvwTimeline->currentItem());
    const bool both = e && !e->snapshotAfter.isEmpty() && !e->snapshotBefore.isEmpty();
    if (e && !both)
        cboSnapshot->setCurrentIndex(e->snapshotAfter.isEmpty() && !e->snapshotBefore.isEmpty());
    updateCommands();
}

// Show needs only a snapshot. The combo box is enabled only when both snapshots exist, because
// otherwise there is nothing to choose.
void frmHistory::updateCommands()
{
    const HistoryEvent *e = eventOf(tvwTimeline->currentItem());
    const bool snapshot = e && (!e->snapshotAfter.isEmpty() || !e->snapshotBefore.isEmpty());
    cboSnapshot->setEnabled(e && !e->snapshotAfter.isEmpty() && !e->snapshotBefore.isEmpty());
    cmdShow->setEnabled(snapshot);
    // While monitoring runs the module is not free for another command, and a file dialog's wait
    // would hold the loop's: those buttons are away then, as the toolbar's Download is.
    for (QPushButton *b : {cmdCompareModule, cmdCompareFile, cmdSaveAs, cmdRestore})
        b->setEnabled(snapshot && !m_monitoring);
    int withSnapshot = 0;
    for (QTreeWidgetItem *item : tvwTimeline->selectedItems()) {
        const HistoryEvent *s = eventOf(item);
        if (s && (!s->snapshotAfter.isEmpty() || !s->snapshotBefore.isEmpty()))
            ++withSnapshot;
    }
    // Compare Two needs exactly two selected rows, and both must keep a snapshot.
    cmdCompareTwo->setEnabled(withSnapshot == 2 && tvwTimeline->selectedItems().size() == 2);
    cmdExport->setEnabled(!m_events.isEmpty() && !m_monitoring);
}

// The before snapshot is used when there is no after snapshot, or when the combo box asks for it
// and it exists. For example, after "k1" and no before snapshot, with "before" chosen, still gives
// key k1. content is empty when there is no recorder or the store holds nothing under the key.
frmHistory::Chosen frmHistory::chosenSnapshot() const
{
    Chosen chosen;
    if (const HistoryEvent *e = eventOf(tvwTimeline->currentItem()))
        chosen.event = *e;
    if (!chosen.event)
        return chosen;
    const bool wantBefore = cboSnapshot->currentIndex() == 1;
    chosen.before = chosen.event->snapshotAfter.isEmpty() ||
                    (wantBefore && !chosen.event->snapshotBefore.isEmpty());
    chosen.key = chosen.before ? chosen.event->snapshotBefore : chosen.event->snapshotAfter;
    if (HistoryRecorder *recorder = HistoryRecorder::Current(); recorder && !chosen.key.isEmpty())
        chosen.content = recorder->Store().snapshot(chosen.key).value_or(QString());
    return chosen;
}

// No key returns nullopt silently. A key without content, or content that does not parse, shows a
// message and returns nullopt. *out is filled in every case.
std::optional<ConfigSnapshot> frmHistory::chosenConfig(Chosen *out) const
{
    const Chosen chosen = chosenSnapshot();
    if (out)
        *out = chosen;
    if (chosen.key.isEmpty())
        return std::nullopt;
    if (chosen.content.isEmpty()) {
        MsgBox(LoadResString(TextMissing), MsgIcon::Exclamation, windowTitle());
        return std::nullopt;
    }
    QString error;
    std::optional<ConfigSnapshot> config = ParseConfigFile(chosen.content.toUtf8(), &error);
    if (!config)
        MsgBox(LoadResString(TextDoesNotRead).arg(error), MsgIcon::Exclamation, windowTitle());
    return config;
}

namespace {

// Which configuration of an event it is, and when and by whom it came about, in the language.
QString snapshotPhrase(const HistoryEvent &e, bool before, UiLanguage language)
{
    // Before snapshots read as "before"; after snapshots read as "found" for a connect and
    // "written" for any other kind. The time is given only to the minute, so two events in the
    // same minute get the same phrase.
    const int text = before ? TextBeforeBy
                            : (e.kind == HistoryKind::Connect ? TextFoundBy : TextWrittenBy);
    const QString when = e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return LoadResString(text, language).arg(when, operatorText(e));
}

} // namespace

// An empty title when no event is chosen.
QString frmHistory::snapshotTitle(const Chosen &chosen) const
{
    return chosen.event ? snapshotPhrase(*chosen.event, chosen.before, CurrentUiLanguage())
                        : QString();
}

// The description names the event's model and serial number and which of its snapshots is shown.
void frmHistory::cmdShow_Click()
{
    Chosen chosen;
    const std::optional<ConfigSnapshot> config = chosenConfig(&chosen);
    if (!config)
        return;
    showConfiguration(this, *config,
                      LoadResString(TextConfigurationOf)
                          .arg(chosen.event->model, chosen.event->serial, snapshotTitle(chosen)));
}

// Reading the module is left to CompareModuleWith, which runs it as a module command. That is why
// this button is disabled while monitoring.
void frmHistory::cmdCompareModule_Click()
{
    Chosen chosen;
    const std::optional<ConfigSnapshot> config = chosenConfig(&chosen);
    if (!config)
        return;
    CompareModuleWith(*config, {snapshotTitle(chosen),
                                LoadResString(TextSnapshotDescription)
                                    .arg(chosen.event->model, chosen.event->serial,
                                         snapshotTitle(chosen))});
}

// The snapshot is side A and the file side B. Nothing happens when the dialog is cancelled or the
// file cannot be opened.
void frmHistory::cmdCompareFile_Click()
{
    Chosen chosen;
    const std::optional<ConfigSnapshot> config = chosenConfig(&chosen);
    if (!config)
        return;
    const QString name = AskFileName(LoadResString(TextCompareFile), QFileDialog::AcceptOpen);
    if (name.isEmpty())
        return;
    const std::optional<ConfigSnapshot> file = OpenConfigFile(name);
    if (!file)
        return;
    const CompareSide snapshotSide{snapshotTitle(chosen),
                                   LoadResString(TextSnapshotDescription)
                                       .arg(chosen.event->model, chosen.event->serial,
                                            snapshotTitle(chosen))};
    // The column shows only the file name, while the description line gives the full path with
    // native separators.
    const CompareSide fileSide{QFileInfo(name).fileName(), QDir::toNativeSeparators(name)};
    frmCompare::Show(CompareConfigs(*config, *file, CurrentUiLanguage()), snapshotSide, fileSide);
}

void frmHistory::cmdCompareTwo_Click()
{
    QList<QTreeWidgetItem *> items = tvwTimeline->selectedItems();
    if (items.size() != 2)
        return;
    HistoryRecorder *recorder = HistoryRecorder::Current();
    if (!recorder)
        return;
    // The older first, as the comparison reads "from A to B". Copies: a box below brings the
    // window to the front again, which reads the timeline again.
    const HistoryEvent *first = eventOf(items[0]);
    const HistoryEvent *second = eventOf(items[1]);
    if (!first || !second)
        return;
    HistoryEvent a = *first;
    HistoryEvent b = *second;
    // Ordered by time alone, whatever order the selection lists them in.
    if (b.time < a.time)
        std::swap(a, b);
    std::array<std::optional<ConfigSnapshot>, 2> configs;
    std::array<CompareSide, 2> sides;
    for (std::size_t i = 0; i < 2; ++i) {
        const HistoryEvent &e = i == 0 ? a : b;
        // Each event's after snapshot is used unless it has none. Unlike chosenSnapshot, the combo
        // box does not count here.
        const bool before = e.snapshotAfter.isEmpty();
        const QString key = before ? e.snapshotBefore : e.snapshotAfter;
        const QString content = recorder->Store().snapshot(key).value_or(QString());
        if (content.isEmpty()) {
            MsgBox(LoadResString(TextMissing), MsgIcon::Exclamation, windowTitle());
            return;
        }
        QString error;
        configs[i] = ParseConfigFile(content.toUtf8(), &error);
        if (!configs[i]) {
            MsgBox(LoadResString(TextDoesNotRead).arg(error), MsgIcon::Exclamation, windowTitle());
            return;
        }
        const QString title = snapshotPhrase(e, before, CurrentUiLanguage());
        sides[i] = {title, LoadResString(TextSnapshotDescription).arg(e.model, e.serial, title)};
    }
    // For example, a write and a connect in the same minute would otherwise give two identical
    // column heads.
    if (sides[0].title == sides[1].title) { // the same minute: the columns need more
        sides[0].title = QStringLiteral("A: ") + sides[0].title;
        sides[1].title = QStringLiteral("B: ") + sides[1].title;
    }
    frmCompare::Show(CompareConfigs(*configs[0], *configs[1], CurrentUiLanguage()), sides[0],
                     sides[1]);
}

// A non-native dialog named by objectName, opened in FileDialogFolder with the suggested name. The
// default suffix is added when the user types none. Returns an empty string when cancelled.
QString frmHistory::askSaveName(const QString &objectName, const QString &title,
                                const QString &name, const QString &filter, const QString &suffix)
{
    QFileDialog dialog(this, title, QDir(FileDialogFolder()).filePath(name), filter);
    dialog.setObjectName(objectName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (ShowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// Always saves the snapshot that chosenSnapshot picks for the current event, and fails with
// TextMissing when it has no content.
bool frmHistory::SaveSnapshotTo(const QString &path, QString *error) const
{
    const Chosen chosen = chosenSnapshot();
    if (chosen.content.isEmpty()) {
        if (error)
            *error = LoadResString(TextMissing);
        return false;
    }
    // The snapshot is a configuration file's text as it was kept: written byte for byte.
    return writeFile(path, chosen.content.toUtf8(), error);
}

// Does nothing without a current event, and shows TextMissing when that event's chosen snapshot
// has no content.
void frmHistory::cmdSaveAs_Click()
{
    const Chosen chosen = chosenSnapshot();
    if (!chosen.event)
        return;
    if (chosen.content.isEmpty()) {
        MsgBox(LoadResString(TextMissing), MsgIcon::Exclamation, windowTitle());
        return;
    }
    // The suggested name is model-serial-yyyyMMdd-HHmm.vq7, using the event's local time.
    const QString name = QStringLiteral("%1-%2-%3.vq7")
                             .arg(chosen.event->model, chosen.event->serial,
                                  chosen.event->time.toLocalTime().toString(
                                      QStringLiteral("yyyyMMdd-HHmm")));
    const QString path = askSaveName(QStringLiteral("dlgSaveSnapshot"),
                                     LoadResString(TextSaveTitle), name,
                                     LoadResString(TextConfigFiles), QStringLiteral("vq7"));
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveSnapshotTo(path, &error)) {
        MsgBox(LoadResString(TextCannotWrite).arg(QDir::toNativeSeparators(path), error),
               MsgIcon::Exclamation, windowTitle());
        return;
    }
    notice(LoadResString(TextSaved).arg(QDir::toNativeSeparators(path)));
}

// The checks run in order: no link or no serial number, then a different model or serial number,
// then a snapshot kind that differs from the current kind. A snapshot without a kind counts as
// KindNone. An empty result means the restore may go ahead.
QString frmHistory::refusalToRestore(const Chosen &chosen, const ConfigSnapshot &config) const
{
    const HistoryEvent &e = *chosen.event;
    const ModuleImage &image = ModuleImage::Instance();
    if (!G.LinkUp || image.Serial().isEmpty())
        return LoadResString(TextNotConnected).arg(e.model, e.serial);
    if (image.Model() != e.model || image.Serial() != e.serial)
        return LoadResString(TextOtherModule).arg(image.Model(), image.Serial(), e.model, e.serial);
    const int kind = config.kind.value_or(KindNone);
    if (kind != G.curKind()) {
        const UiLanguage language = CurrentUiLanguage();
        return LoadResString(TextOtherKind)
            .arg(KindText(kind, language), KindText(G.curKind(), language));
    }
    return {};
}

void frmHistory::cmdRestore_Click()
{
    Chosen chosen;
    const std::optional<ConfigSnapshot> config = chosenConfig(&chosen);
    if (!config)
        return;
    const QString refusal = refusalToRestore(chosen, *config);
    if (!refusal.isEmpty()) {
        MsgBox(refusal, MsgIcon::Exclamation, LoadResString(TextRestoreTitle));
        return;
    }
    // Only one module command runs at a time, so a busy module only shows the busy notice.
    if (ModuleCommand::Running()) {
        notice(ModuleCommand::BusyText());
        return;
    }
    const QString title = snapshotTitle(chosen);
    const QString question =
        LoadResString(TextRestoreQuestion).arg(chosen.event->model, chosen.event->serial, title);
    if (!confirmRestore(this, question, *config, title))
        return;
    // The line may have gone, or another module come, while the question was open.
    if (const QString late = refusalToRestore(chosen, *config); !late.isEmpty()) {
        MsgBox(late, MsgIcon::Exclamation, LoadResString(TextRestoreTitle));
        return;
    }
    // In the history the restore names what it put back, in the history's own words.
    const QString from = QStringLiteral("configuration ") +
                         snapshotPhrase(*chosen.event, chosen.before, UiLanguage::English);
    // As Open puts a file in while connected: the panel of the kind first, then the values.
    G.PanelReload = true;
    const int kind = config->kind.value_or(KindNone);
    AnalogPanelOfKind(kind);
    ApplyConfig(*config);
    if (kind != KindL7)
        ShowPanelOfKind(kind);
    // The configuration is downloaded as a restore and recorded with the text built above. Reload
    // then reads the history again once the call returns.
    ConfigDownload(DownloadAs::Restore, from);
    Reload();
}

// The columns are model and serial, then the timeline's columns from ColTime, with the change
// split into old and new value columns, then a column naming the parent row. Rows follow m_events,
// so each write is followed by its own rows.
QByteArray frmHistory::TimelineCsv() const
{
    // With a byte-order mark: the spreadsheet most used on Windows reads the Japanese texts
    // of a UTF-8 file only then.
    QByteArray csv("\xEF\xBB\xBF");
    // The model and serial number are repeated on every row.
    QStringList heads{LoadResString(TextModelHead), LoadResString(TextModelHead + int(ModSerial))};
    for (int c = ColTime; c < ColColumns; ++c) {
        if (c == ColChange)
            heads << LoadResString(TextOldValue) << LoadResString(TextNewValue);
        else
            heads << LoadResString(TextTimeHead + c);
    }
    heads << LoadResString(TextPartOf);
    csv += CsvRecord(heads);
    // Ids are not exported, so a row names its parent by the parent's ISO time. A parent missing
    // from m_events, for example one removed by the filter, leaves that cell empty.
    QHash<QUuid, QString> times;
    for (const HistoryEvent &e : m_events)
        times.insert(e.id, isoTime(e));
    for (const HistoryEvent &e : m_events) {
        csv += CsvRecord({e.model, e.serial, isoTime(e), kindText(e.kind),
                          e.channel ? QString::number(*e.channel) : QString(), settingText(e.setting),
                          e.oldValue.value_or(QString()), e.newValue.value_or(QString()),
                          outcomeText(e), operatorText(e), e.host, e.detail,
                          e.parent.isNull() ? QString() : times.value(e.parent)});
    }
    return csv;
}

// Exports only what the timeline holds now: the chosen module's events under the current filters,
// whatever row is selected. The suggested file name is model-serial-history.csv.
void frmHistory::cmdExport_Click()
{
    const std::optional<HistoryModule> module = chosenModule();
    if (!module)
        return;
    const QString name = QStringLiteral("%1-%2-history.csv").arg(module->model, module->serial);
    const QString path =
        askSaveName(QStringLiteral("dlgExportHistory"), LoadResString(TextExportTitle), name,
                    LoadResString(TextCsvFiles), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    QString error;
    if (!writeFile(path, TimelineCsv(), &error)) {
        MsgBox(LoadResString(TextCannotWrite).arg(QDir::toNativeSeparators(path), error),
               MsgIcon::Exclamation, windowTitle());
        return;
    }
    notice(LoadResString(TextExported).arg(QDir::toNativeSeparators(path)));
}
