#pragma once

#include "link/Communication.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

class QLabel;
class QMenu;
class ReconnectStrip;
class QTimer;
class QToolBar;

// The main window: the frame of the program. It owns the serial port and the reply timer, shows
// the identity of the connected module in its status strip and one monitor panel at a time in its
// child area, and carries every menu and toolbar command.
class frmMain : public QMainWindow, public CommHost
{
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // ---- menus: a menu of the menu bar is its menu action ----
    QAction *mnuFile, *mnuFileOpen, *mnuFileSave, *mnuFileSaveAs, *mnuFileBar0, *mnuFileExit;
    // The module history; the same command is a toolbar button beyond the eleven (Ctrl+H).
    QAction *mnuFileHistory;
    QAction *mnuConn, *mnuConnConn, *mnuConnDisConn;
    QAction *mnuModel;
    QAction *mnuModelModel(int index) const { return m_model.at(std::size_t(index)); } // 1..3
    QAction *mnuConfig, *mnuConfigModBus, *mnuConfigBar0, *mnuConfigBurnout, *mnuConfigFilter,
        *mnuConfigLineNoise, *mnuConfigCJM, *mnuConfigBar2, *mnuConfigCount, *mnuConfigBar1,
        *mnuConfigUpload, *mnuConfigDownload;
    QAction *mnuMonitor, *mnuMonitorStart, *mnuMonitorStop;
    QAction *mnuAdjustment, *mnuAdjZeroSpan, *mnuAdjComp;
    QAction *mnuAlarm, *mnuAlarmOutput;
    QAction *mnuSpace1;
    QAction *mnuHelp, *mnuHelpIndex, *mnuHelpContents, *mnuHelpContentsEnglish,
        *mnuHelpContentsJapanese, *mnuHelpBar0, *mnuHelpAbout;
    // The Monitor menu itself: opening it holds the monitoring loop.
    QMenu *monitorMenu() const { return m_monitorMenu; }

    // ---- toolbar: buttons by position (1..11; 4, 7 and 10 are separators) or by key ----
    QToolBar *tbToolbar;
    QAction *button(int position) const { return m_buttons.at(std::size_t(position)); }
    QAction *button(const QString &key) const;
    // The property a toolbar button carries its key in.
    static constexpr const char *ButtonKeyProperty = "key";
    static constexpr int ButtonCount = 11;
    // Every toolbar button at once.
    void setButtonsEnabled(bool enabled);

    // ---- status strip ----
    QWidget *picCommon;
    QLabel *Label2; // the company caption
    QLabel *Image1;
    QLabel *lblTitle(int row) const { return m_lblTitle.at(std::size_t(row)); } // 1..6
    QLabel *lblData(int row) const { return m_lblData.at(std::size_t(row)); }   // 0..6

    // A short notice at the foot of the status strip (a command held back, a step of a long
    // command); it clears itself after ms milliseconds (0: stays until replaced). Its tooltip
    // holds the whole text, which the strip may shorten.
    QLabel *lblNotice;
    void ShowNotice(const QString &text, int ms = 4000);
    // How the last command ended (what a download wrote, or where and why it stopped): a notice
    // that stays until replaced or until the next command starts.
    void ShowOutcome(const QString &text);
    // Above it, what the user must know of the module history (not kept, and why; a damaged file
    // set aside); hidden while there is nothing to say.
    QLabel *lblHistory;
    void ShowHistoryState(const QString &text);
    // Below it, after a lost connection: "Module lost" and, once the device is back, Reconnect.
    ReconnectStrip *reconnectStrip;

    // Beyond the eleven buttons: the communication log, also while monitoring (Ctrl+L).
    QAction *tbCommLog;

    // The area the monitor panels live in, and the hint it shows until the first panel does.
    QWidget *childArea() const { return m_childArea; }
    QLabel *lblHint;

    // ---- commands (app/MainCommands.cpp) ----
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFileExit_Click();
    void mnuFileHistory_Click();
    void mnuConnConn_Click();
    void mnuConnDisConn_Click();
    void mnuModelModel_Click(int index);
    void mnuConfigModBus_Click();
    void mnuConfigCount_Click();
    void mnuConfigBurnout_Click();
    void mnuConfigFilter_Click();
    void mnuConfigLineNoise_Click();
    void mnuConfigCJM_Click();
    void mnuConfigUpload_Click();
    void mnuConfigDownload_Click();
    void mnuMonitor_Click(); // the menu opens
    void mnuMonitorStart_Click();
    void mnuMonitorStop_Click();
    void mnuAdjZeroSpan_Click();
    void mnuAdjComp_Click();
    void mnuAlarmOutput_Click();
    void mnuHelpAbout_Click();
    void NotSupported();
    void tbToolbar_ButtonClick(QAction *button);
    void tbCommLog_Click();

    // What the panels' buttons open; the windows stand above the panels.
    void ChannelTypeSet();  // an analog panel's channel button: the range of SelChannel
    void ChannelCountSet(); // the L7 panel's channel button: the counter of SelChannel
    void CountPresetSet();  // the F9 panel's preset button

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    // The commands that come with their own menu entries (the trend, Compare).
    void installCommands();
    void buildToolbar();
    void buildStatusStrip();
    void buildKeyboardAccess();
    void nameToolbarButtons();
    void unloadOthers();

    std::array<QAction *, 4> m_model{};
    std::array<QAction *, ButtonCount + 1> m_buttons{};
    std::array<QLabel *, 7> m_lblTitle{};
    std::array<QLabel *, 7> m_lblData{};
    QMenu *m_monitorMenu = nullptr;
    QWidget *m_childArea = nullptr;
    QTimer *m_noticeTimer = nullptr;
    bool m_outcomeShown = false;
};

// A command of the main window (a member such as &frmMain::mnuConfigCJM) and the state to give it.
struct MenuState
{
    QAction *frmMain::*menu;
    bool enabled;
};
// Sets the commands in the order listed.
void SetMenuStates(frmMain &main, std::initializer_list<MenuState> states);

// The enabled state of every menu entry and toolbar button of the main window (or of the commands
// listed), to put back when a command gives up before it has changed anything else (a Connect
// that reached no module).
class CommandStates
{
public:
    explicit CommandStates(const frmMain &main);
    explicit CommandStates(std::initializer_list<QAction *> commands);
    void Restore() const;
    // Gives every command held the same state.
    void SetAll(bool enabled) const;

private:
    std::vector<std::pair<QPointer<QAction>, bool>> m_states;
};

// While alive, the toolbar's Start, Upload and Download look disabled: a download runs, and they
// would be held back anyway. Afterwards each gets back the state it had.
class TalkingButtonsHeld
{
public:
    explicit TalkingButtonsHeld(frmMain &main);
    ~TalkingButtonsHeld();
    TalkingButtonsHeld(const TalkingButtonsHeld &) = delete;
    TalkingButtonsHeld &operator=(const TalkingButtonsHeld &) = delete;

private:
    CommandStates m_before;
};

// How every command opens the link: on the main window's port (CommForm), asking for the port
// when the module has not answered yet (CommOpen). True when the module answers.
bool OpenLink();

// Shows one window alone in the main window's child area: every other loaded window but the main
// window is hidden, then this one is placed and shown.
void ShowOnly(QWidget &window);
