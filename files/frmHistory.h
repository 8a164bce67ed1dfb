#pragma once

// The module history of this PC in a window (File, History...): the modules the program met, and
// for the one chosen its timeline, newest first, with the rows of a whole Download or restore
// under it. From a configuration the timeline refers to (found at a Connect or Upload, written by
// a Download or restore, or known before one) the window shows it in words, compares it with the
// module, a file or another one, saves it as a configuration file and puts it back into the
// module it came from.
//
// The window is not modal: it stays open beside the panels and editors while they talk to the
// module, and reads the history again whenever it is brought to the front.

#include "connection/MonitorEvents.h"
#include "history/HistoryStore.h"

#include <QList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
struct ConfigSnapshot;

class frmHistory : public QWidget
{
    Q_OBJECT
public:
    explicit frmHistory(QWidget *owner);

    // Makes the window the first time (it belongs to the main window), reads the history and
    // shows it, the module on the line chosen.
    static frmHistory &Open();
    // The window when it has been made, else nullptr.
    static frmHistory *IfOpen();

    QLabel *lblNoHistory; // why there is no history to show, instead of the lists
    QTableWidget *grdModules;
    QComboBox *cboChannel; // all, 1..16
    QComboBox *cboKind;    // all, then the kinds
    QTreeWidget *tvwTimeline;
    QComboBox *cboSnapshot; // which configuration of the event: the one after, the one before
    QPushButton *cmdShow, *cmdCompareModule, *cmdCompareFile, *cmdCompareTwo, *cmdSaveAs,
        *cmdRestore, *cmdExport, *cmdClose;

    // The columns of the modules list and of the timeline.
    enum ModuleColumn
    {
        ModModel,
        ModSerial,
        ModLocation, // editable
        ModFirstSeen,
        ModLastSeen,
        ModChanges,
        ModColumns
    };
    enum TimelineColumn
    {
        ColTime,
        ColKind,
        ColChannel,
        ColSetting,
        ColChange, // old -> new
        ColOutcome,
        ColOperator,
        ColHost,
        ColDetail,
        ColColumns
    };

    // Reads the modules and the timeline of the chosen module again.
    void Reload();
    // Chooses the module in the list; false when the history does not know it.
    bool SelectModule(const QString &model, const QString &serial);
    // The events on view, in the order shown (a parent before its rows).
    const QList<HistoryEvent> &Shown() const { return m_events; }
    // Makes the event with this id the current row of the timeline; false when it is not shown.
    bool SelectEvent(const QUuid &id);

    // The timeline on view as CSV (UTF-8 with a byte-order mark, RFC 4180).
    QByteArray TimelineCsv() const;
    // Writes the snapshot chosen as it is kept; false with *error set when it cannot be written.
    bool SaveSnapshotTo(const QString &path, QString *error) const;

    void cmdShow_Click();
    void cmdCompareModule_Click();
    void cmdCompareFile_Click();
    void cmdCompareTwo_Click();
    void cmdSaveAs_Click();
    void cmdRestore_Click();
    void cmdExport_Click();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Chosen
    {
        // A copy: the timeline is read again whenever the window comes to the front, as it does
        // after a question or a file dialog.
        std::optional<HistoryEvent> event;
        QString key;     // the snapshot key
        QString content; // its text; empty when the store no longer gives it
        bool before = false;
    };

    void buildControls();
    void fillModules();
    void fillTimeline();
    void locationEdited(int row, int column);
    void currentEventChanged();
    void updateCommands();
    std::optional<HistoryModule> chosenModule() const;
    const HistoryEvent *eventOf(const QTreeWidgetItem *item) const;
    // The configuration of the current event that cboSnapshot names.
    Chosen chosenSnapshot() const;
    // The same parsed; tells the user when it does not read.
    std::optional<ConfigSnapshot> chosenConfig(Chosen *chosen = nullptr) const;
    // How a snapshot is named in a comparison ("found 2026-12-13 15:02 by kato").
    QString snapshotTitle(const Chosen &chosen) const;
    QString refusalToRestore(const Chosen &chosen, const ConfigSnapshot &config) const;
    QString askSaveName(const QString &objectName, const QString &title, const QString &name,
                        const QString &filter, const QString &suffix);

    QList<QWidget *> m_historyControls; // all but the reason and Close
    QList<HistoryModule> m_modules;
    QList<HistoryEvent> m_events;
    bool m_filling = false;
    // Monitoring runs: the commands that talk to the module or wait in a file dialog are away.
    bool m_monitoring = false;
    MonitorListener m_monitor;
};
