#pragma once

// Comparing configurations in a window: the module against a file (File, Compare with File...), a
// file against a file (File, Compare Two Files...). The window shows the settings that differ,
// the count of equal ones and what was not compared; the table can be copied as text and saved as
// CSV. Nothing on view changes: the module is read into a copy of its own, and the files are
// only read.

#include "connection/MonitorEvents.h"
#include "files/ConfigCompare.h"

#include <QObject>
#include <QWidget>

class QAction;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTableWidget;
class frmMain;

// One side of a comparison as the window names it.
struct CompareSide
{
    QString title;       // the column head: "Module", "plant.vq7"
    QString description; // the line above the table: "Module VQ7_UT5, serial number 123"
};

class frmCompare : public QWidget
{
    Q_OBJECT
public:
    explicit frmCompare(QWidget *owner);

    // Shows a comparison in the window, making it the first time (it belongs to the main window);
    // `note` is an extra line for a module read that stopped half way.
    static frmCompare &Show(const ConfigComparison &comparison, const CompareSide &a,
                            const CompareSide &b, const QString &note = {});
    // The window when it has been made, else nullptr.
    static frmCompare *IfOpen();

    QLabel *lblA;
    QLabel *lblB;
    QLabel *lblNote;
    QLabel *lblSummary;     // what was found
    QLabel *lblNotCompared; // what was not compared, when anything
    QTableWidget *grdDiff;
    QPushButton *cmdCopy;
    QPushButton *cmdSaveCsv;
    QPushButton *cmdClose;

    // What Copy as Text puts on the clipboard.
    QString Text() const;
    // Writes the table as CSV; false with *error set when it cannot be written.
    bool SaveCsvTo(const QString &path, QString *error) const;

    void cmdCopy_Click();
    void cmdSaveCsv_Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill(const ConfigComparison &comparison, const CompareSide &a, const CompareSide &b,
              const QString &note);

    ConfigComparison m_comparison;
    CompareSide m_a;
    CompareSide m_b;
    // Save as CSV waits for its file dialog: while monitoring runs, that wait would hold the
    // loop's wait for a reply, so the button is away then.
    MonitorListener m_monitor;
};

// File, Compare with File...: asks for a file, reads the module's whole configuration as the
// Upload does (a module command), and shows the differences.
void CompareWithFile();

// Reads the module's whole configuration as Compare with File does (a module command) and shows
// its differences from `other`, named by `side`.
void CompareModuleWith(const ConfigSnapshot &other, const CompareSide &side);

// File, Compare Two Files...: asks for two files and shows their differences.
void CompareTwoFiles();

// The two commands in the File menu of the main window; Compare with File is offered when Upload
// is.
class CompareCommands : public QObject
{
    Q_OBJECT
public:
    explicit CompareCommands(frmMain &main);
    QAction *mnuFileCompare;
    QAction *mnuFileCompareFiles;
};
CompareCommands &InstallCompareCommands(frmMain &main);
CompareCommands *CompareCommandsOf(const frmMain &main);
