/*
 * Shows the shared CommLog in a table window that keeps itself in step with the log. CommLogModel
 * holds only the sequence numbers of log lines that pass the item filter, and it reads each line's
 * contents from the log when the view asks. sync() drops the rows the log has discarded from its
 * front and appends new ones, and it falls back to a full rebuild when the log's generation
 * changes or the log has moved past what was scanned. While the window is shown, a timer calls
 * Refresh every 500 ms to sync the model, follow the bottom, refill the filter list and update the
 * counters. Open keeps a single window, which is destroyed with its owner.
 */
#include "app/frmCommLog.h"

#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Platform.h"
#include "base/Resources.h"
#include "link/CommLog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Period of the refresh timer while the window is shown: two updates a second.
constexpr int RefreshMs = 500;

const CommLog &theLog()
{
    return CommLog::Instance();
}

// Retries and stale bytes are left out on purpose, so data() can colour them apart from real
// failures.
bool isTrouble(quint16 marks)
{
    return marks & (CommLog::TimedOut | CommLog::Refused | CommLog::Invalid | CommLog::PortError |
                    CommLog::NotSent);
}

// The values and captions arrays must stay in the same order, one entry per counter. Each caption
// takes the count as its %1 argument. Both the window's labels and the head of a saved file use
// this.
QStringList counterTexts()
{
    const CommLog::Counters &c = theLog().counters();
    const qint64 values[frmCommLog::CounterCount] = {c.exchanges, c.timeouts,   c.refusals,
                                                     c.retries,   c.staleBytes, c.portErrors,
                                                     c.invalid,   c.notSent};
    static constexpr int captions[frmCommLog::CounterCount] = {4665, 4666, 4667, 4668,
                                                               4669, 4670, 4671, 4690};
    QStringList texts;
    for (int i = 0; i < frmCommLog::CounterCount; ++i)
        texts << LoadResString(captions[i]).arg(values[i]);
    return texts;
}

QString roundTripText(qint32 us)
{
    // Microseconds become milliseconds with one decimal, so 12345 µs gives "12.3". A negative
    // value shows as an empty cell.
    return us >= 0 ? QString::number(us / 1000.0, 'f', 1) : QString();
}

} // namespace

// ---- the model ----

int CommLogModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CommLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant CommLogModel::data(const QModelIndex &index, int role) const
{
    // Rows beyond m_rows return nothing rather than index past the deque.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    // What needs no line: the view asks for many roles of every cell at every paint.
    switch (role) {
    case Qt::FontRole:
        if (index.column() == CommandColumn || index.column() == ReplyColumn)
            return QFontDatabase::systemFont(QFontDatabase::FixedFont);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == RoundTripColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::ForegroundRole:
        break;
    default:
        return {};
    }
    // The line is fetched by its sequence number. A returned line with a negative seq leaves the
    // cell empty.
    const CommLog::Line line = theLog().line(seqAt(index.row()));
    if (line.seq < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TimeColumn:
            // Epoch milliseconds in local time, to the millisecond. The tooltip adds the date.
            return QDateTime::fromMSecsSinceEpoch(line.atMs).toString(
                QStringLiteral("HH:mm:ss.zzz"));
        case CommandColumn:
            return CommLog::visible(line.command);
        case ReplyColumn:
            return CommLog::visible(line.reply);
        case RoundTripColumn:
            return roundTripText(line.roundTripUs);
        case NotesColumn:
            return CommLog::notesText(line);
        default:
            return {};
        }
    case Qt::ToolTipRole:
        if (index.column() == TimeColumn)
            return QDateTime::fromMSecsSinceEpoch(line.atMs).toString(
                QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (index.column() == NotesColumn && !line.text.isEmpty())
            return line.text; // the whole text of a port failure, with its advice
        return {};
    case Qt::ForegroundRole:
        // A plain exchange with no marks keeps the view's default colour. After that the order of
        // tests decides. Red goes to a lost link, a failed open or any trouble mark, blue to other
        // non-exchange lines, and amber to exchanges marked only retry or stale.
        if (line.kind == CommLog::Kind::Exchange && !isTrouble(line.marks) &&
            !(line.marks & (CommLog::Retry | CommLog::Stale)))
            return {};
        if (line.kind == CommLog::Kind::Lost || line.kind == CommLog::Kind::OpenFailed ||
            isTrouble(line.marks))
            return QColor(176, 0, 0);
        if (line.kind != CommLog::Kind::Exchange)
            return QColor(0, 64, 160);
        return QColor(160, 96, 0); // a retry or stale bytes: worth a look, no failure
    default:
        return {};
    }
}

QVariant CommLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= Columns)
        return {};
    // In Column order. The section is already known to be in 0..Columns-1.
    static constexpr int captions[Columns] = {4652, 4653, 4654, 4655, 4656};
    return LoadResString(captions[section]);
}

bool CommLogModel::passes(qint64 seq) const
{
    // AllItems keeps every line, port events included. Any other value, GroupSelect among them,
    // keeps only exchanges whose item equals it, so such a filter hides events like a lost link.
    if (m_filter == AllItems)
        return true;
    return theLog().kindOf(seq) == CommLog::Kind::Exchange && theLog().itemOf(seq) == m_filter;
}

void CommLogModel::setFilter(int item)
{
    // Picking the current filter again costs no rebuild.
    if (item == m_filter)
        return;
    m_filter = item;
    rebuild();
}

void CommLogModel::rebuild()
{
    // A full reset: the view drops all its rows. The scan covers everything the log holds, and the
    // point reached and the generation are recorded so that sync() can go on from there.
    beginResetModel();
    m_rows.clear();
    const CommLog &log = theLog();
    for (qint64 seq = log.firstSeq(); seq < log.endSeq(); ++seq) {
        if (passes(seq))
            m_rows.push_back(seq);
    }
    m_scanned = log.endSeq();
    m_generation = log.generation();
    endResetModel();
}

void CommLogModel::sync()
{
    const CommLog &log = theLog();
    // When the log's generation differs from the one rebuilt from, or when lines above m_scanned
    // were discarded before being scanned, the incremental path cannot tell what changed.
    if (log.generation() != m_generation || log.firstSeq() > m_scanned) {
        rebuild();
        return;
    }
    std::size_t gone = 0;
    // m_rows is ascending, so the discarded lines are a prefix. For rows 10, 12 and 15 with
    // firstSeq 13, gone is 2.
    while (gone < m_rows.size() && m_rows[gone] < log.firstSeq())
        ++gone;
    if (gone > 0) {
        // Removal is announced and done before any insertion, so the row numbers used below refer
        // to the shortened list.
        beginRemoveRows({}, 0, int(gone) - 1);
        m_rows.erase(m_rows.begin(), m_rows.begin() + qsizetype(gone));
        endRemoveRows();
    }
    std::vector<qint64> added;
    // Only seqs from m_scanned upward are new. With m_scanned 40 and endSeq 45, seqs 40 to 44 are
    // tested.
    for (qint64 seq = m_scanned; seq < log.endSeq(); ++seq) {
        if (passes(seq))
            added.push_back(seq);
    }
    // Advanced even when nothing passed, so that these seqs are never tested again.
    m_scanned = log.endSeq();
    if (added.empty())
        return;
    const int first = int(m_rows.size());
    // New seqs are larger than any held, so they always go at the end.
    beginInsertRows({}, first, first + int(added.size()) - 1);
    m_rows.insert(m_rows.end(), added.begin(), added.end());
    endInsertRows();
}

// ---- the window ----

frmCommLog::frmCommLog(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmCommLog"));
    setWindowTitle(LoadResString(4650));

    cmdPause = new QPushButton(LoadResString(4657), this);
    cmdPause->setObjectName(QStringLiteral("cmdPause"));
    connect(cmdPause, &QPushButton::clicked, this, &frmCommLog::cmdPause_Click);
    cmdClear = new QPushButton(LoadResString(4659), this);
    cmdClear->setObjectName(QStringLiteral("cmdClear"));
    connect(cmdClear, &QPushButton::clicked, this, &frmCommLog::cmdClear_Click);
    lblShow = new QLabel(LoadResString(4661), this);
    lblShow->setObjectName(QStringLiteral("lblShow"));
    cboItem = new QComboBox(this);
    cboItem->setObjectName(QStringLiteral("cboItem"));
    cboItem->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblShow->setBuddy(cboItem);
    // activated fires only on a user's choice, not on the clear and setCurrentIndex in fillItems,
    // so refilling the list does not change the filter.
    connect(cboItem, &QComboBox::activated, this,
            [this] { m_model.setFilter(cboItem->currentData().toInt()); });
    cmdSave = new QPushButton(LoadResString(4660), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    connect(cmdSave, &QPushButton::clicked, this, &frmCommLog::cmdSave_Click);

    auto *top = new QHBoxLayout;
    top->addWidget(cmdPause);
    top->addWidget(cmdClear);
    top->addSpacing(12);
    top->addWidget(lblShow);
    top->addWidget(cboItem);
    top->addStretch(1);
    top->addWidget(cmdSave);

    lstLog = new QTableView(this);
    lstLog->setObjectName(QStringLiteral("lstLog"));
    lstLog->setAccessibleName(LoadResString(4650));
    lstLog->setModel(&m_model);
    lstLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstLog->setWordWrap(false);
    lstLog->setShowGrid(false);
    lstLog->setAlternatingRowColors(true);
    lstLog->verticalHeader()->hide();
    // Rows of one height: the view then copes with the whole ring without measuring each line.
    lstLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's height plus 4 pixels.
    lstLog->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView *columns = lstLog->horizontalHeader();
    columns->setStretchLastSection(true);
    // Column widths are counted in widths of the digit 0. The time column gets 14, room for the 12
    // characters of HH:mm:ss.zzz.
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    lstLog->setColumnWidth(CommLogModel::TimeColumn, digit * 14);
    lstLog->setColumnWidth(CommLogModel::CommandColumn, digit * 16);
    lstLog->setColumnWidth(CommLogModel::ReplyColumn, digit * 22);
    lstLog->setColumnWidth(CommLogModel::RoundTripColumn, digit * 8);

    auto *counters = new QGridLayout;
    for (int i = 0; i < CounterCount; ++i) {
        m_count[std::size_t(i)] = new QLabel(this);
        m_count[std::size_t(i)]->setObjectName(QStringLiteral("lblCount_%1").arg(i));
        // Eight labels in a grid four wide: counter i goes to row i/4, column i%4, so counter 5
        // sits at row 1, column 1.
        counters->addWidget(m_count[std::size_t(i)], i / 4, i % 4);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lstLog, 1);
    layout->addLayout(counters);
    // Initial size is 110 digit widths by 440 pixels.
    resize(digit * 110, 440);

    // Only configured here. showEvent starts the timer and hideEvent stops it.
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &frmCommLog::Refresh);
    // The filter list is filled before the first Refresh, so that Refresh finds the items already
    // shown and does not refill it.
    fillItems();
    Refresh();
}

namespace {
// A function-local QPointer becomes null when the window is destroyed, so the next Open makes a
// new one.
QPointer<frmCommLog> &openWindow()
{
    static QPointer<frmCommLog> window;
    return window;
}

// Where the log first opens: beside the owner when the screen has room there, otherwise over the
// owner below its menus and toolbar (never over them), and always whole on the owner's screen.
void placeFirst(QWidget &window, const QWidget &owner)
{
    // Without a screen, the room is just the window's own size at the origin.
    const QScreen *screen = owner.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), window.size());
    // Its frame will be as the owner's.
    const QSize frameExtra = owner.frameGeometry().size() - owner.geometry().size();
    // The window is shrunk, when needed, until its frame fits in the available room.
    window.resize(window.size().boundedTo(room.size() - frameExtra));
    const QSize size = window.size() + frameExtra;
    const QRect frame = owner.frameGeometry();
    // First choice: just right of the owner's frame, level with its top.
    QPoint place(frame.right() + 1, frame.top());
    // When the window would pass the screen's right edge, it is placed at the top of the owner's
    // central widget, a quarter of the way across.
    if (place.x() + size.width() - 1 > room.right()) {
        const auto *main = qobject_cast<const QMainWindow *>(&owner);
        const QWidget *below = main && main->centralWidget() ? main->centralWidget() : &owner;
        place = below->mapToGlobal(QPoint(below->width() / 4, 0));
    }
    // qMax keeps the upper bound from falling below the lower when the window is wider than the
    // room. With room 0..1919 and a width of 800, x is at most 1120.
    place.setX(qBound(room.left(), place.x(), qMax(room.left(), room.right() + 1 - size.width())));
    place.setY(qBound(room.top(), place.y(), qMax(room.top(), room.bottom() + 1 - size.height())));
    window.move(place);
}
} // namespace

frmCommLog &frmCommLog::Open(QWidget &owner)
{
    QPointer<frmCommLog> &window = openWindow();
    // Made without a parent, so its lifetime is tied to the owner by the destroyed connection
    // below rather than by Qt's ownership.
    if (!window) {
        // A window of its own, not kept above the main window: it may sit beside or behind it
        // while the panel is watched. It goes with its owner and does not keep the program
        // running when the main window closes.
        window = new frmCommLog;
        window->setAttribute(Qt::WA_QuitOnClose, false);
        frmCommLog *made = window;
        // With made as the context object, the connection goes away if the log window is deleted
        // first.
        QObject::connect(&owner, &QObject::destroyed, made, [made] { delete made; });
        placeFirst(*window, owner);
    }
    // An already visible window is only brought forward. A hidden one is shown, and its showEvent
    // then refreshes it.
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
    } else {
        window->show();
    }
    return *window;
}

frmCommLog *frmCommLog::IfOpen()
{
    return openWindow();
}

// Refreshed before the timer starts, so the window never shows old contents for the first half
// second.
void frmCommLog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Refresh();
    m_refresh.start();
}

// Nothing is synced while hidden. The next showEvent catches up in one step.
void frmCommLog::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_refresh.stop();
}

void frmCommLog::Refresh()
{
    QScrollBar *bar = lstLog->verticalScrollBar();
    // Taken before sync(), which may raise the maximum. With no scroll range, value and maximum
    // are both 0, so following holds.
    const bool following = bar->value() >= bar->maximum();
    m_model.sync();
    if (following)
        lstLog->scrollToBottom();
    // Refilled only when the set of items changes, because refilling clears the combo box.
    if (theLog().items() != m_itemsShown)
        fillItems();
    showCounters();
    // One of two captions, according to whether the log is recording now.
    cmdPause->setText(LoadResString(theLog().recording() ? 4657 : 4658));
}

// The filter's choices: every item, the group selects, and each item that occurs in the log.
void frmCommLog::fillItems()
{
    // Stored first, so that Refresh can compare against what this fill shows.
    m_itemsShown = theLog().items();
    // The filter chosen before the refill is selected again by its data. When it is no longer
    // listed, the first entry is shown.
    const int current = m_model.filter();
    cboItem->clear();
    cboItem->addItem(LoadResString(4662), CommLogModel::AllItems);
    cboItem->addItem(LoadResString(4663), int(CommLog::GroupSelect));
    for (const qint16 item : m_itemsShown)
        cboItem->addItem(LoadResString(4664).arg(item, 2, 10, QLatin1Char('0')), int(item));
    const int index = cboItem->findData(current);
    cboItem->setCurrentIndex(index >= 0 ? index : 0);
}

void frmCommLog::showCounters()
{
    const QStringList texts = counterTexts();
    for (int i = 0; i < CounterCount; ++i)
        m_count[std::size_t(i)]->setText(texts[i]);
}

void frmCommLog::cmdPause_Click()
{
    // Toggles recording, then refreshes at once so that the button's caption follows.
    CommLog::Instance().setRecording(!theLog().recording());
    Refresh();
}

void frmCommLog::cmdClear_Click()
{
    // Refreshed at once rather than on the next tick, so the table and counters reflect the
    // clearing immediately.
    CommLog::Instance().clear();
    Refresh();
}

void frmCommLog::cmdSave_Click()
{
    // A second click brings the open dialog forward instead of making another. The QPointer is
    // null once that dialog is destroyed.
    if (m_saveDialog) {
        m_saveDialog->raise();
        m_saveDialog->activateWindow();
        return;
    }
    // The suggested name carries a stamp down to the second, so saves made a second apart get
    // different names.
    const QString name =
        QStringLiteral("tarvik-log-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // The window may be used while monitoring runs: the dialog holds nothing, and an existing
    // file is refused after the choice.
    m_saveDialog = OpenNewFileDialog(this, QStringLiteral("dlgSaveLog"), LoadResString(4685),
                                     QDir(UserFilesFolder()).filePath(name), LoadResString(4686),
                                     QStringLiteral("txt"));
    // Saving happens only when a file is chosen. Cancelling the dialog saves nothing.
    connect(m_saveDialog, &QFileDialog::fileSelected, this, &frmCommLog::saveChosen);
}

void frmCommLog::saveChosen(const QString &path)
{
    // An existing file is never overwritten. The message is all that happens.
    if (QFileInfo::exists(path)) {
        MsgBoxLater(LoadResString(4732).arg(QDir::toNativeSeparators(path)), MsgIcon::Exclamation,
                    LoadResString(4650));
        return;
    }
    Refresh(); // what is shown now, with the lines that came while the name was chosen
    QString error;
    if (!SaveTo(path, &error))
        MsgBoxLater(LoadResString(4687).arg(error), MsgIcon::Exclamation, LoadResString(4650));
}

bool frmCommLog::SaveTo(const QString &path, QString *error) const
{
    // QSaveFile writes aside and puts the file in place only on commit(), so a failed write leaves
    // nothing at the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QStringList head;
    head << LoadResString(4691).arg(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    head << counterTexts().join(QStringLiteral(", "));
    // The head records how many rows were saved and which filter the combo box shows.
    head << LoadResString(4692).arg(m_model.rowCount()) + QStringLiteral(" (") +
                cboItem->currentText() + QLatin1Char(')');
    QByteArray text = head.join(QLatin1Char('\n')).toUtf8() + "\n\n";
    // The rows in the model's order, that is, the filtered lines as of the last sync.
    for (int row = 0; row < m_model.rowCount(); ++row)
        text += CommLog::lineText(theLog().line(m_model.seqAt(row))).toUtf8() + '\n';
    const QByteArray lineEnd = TextLineEnd();
    // The text is built with \n and converted to the platform's line end in one pass at the end.
    if (lineEnd != "\n")
        text.replace('\n', lineEnd);
    file.write(text);
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
