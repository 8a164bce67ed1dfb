/*
 * Builds the main window and the helpers that switch its commands. The constructor makes the
 * menus, the toolbar, the left status strip and the child area, and applies resource captions. It
 * then sets the starting command states: connect on; disconnect, monitoring, adjustment and
 * several toolbar buttons off. CommandStates and TalkingButtonsHeld record enabled flags and put
 * them back. ShowNotice and ShowOutcome drive the notice label and its timer, and ShowOnly shows
 * one loaded window in the child area. Closing waits for a running module command to be cancelled,
 * then unloads every other window.
 */
#include "app/frmMain.h"

#include "app/NoticeLabel.h"
#include "base/Forms.h"
#include "base/Resources.h"
#include "base/Twips.h"
#include "connection/ReconnectStrip.h"
#include "link/CommLog.h"
#include "link/ModuleCommand.h"
#include "model/Globals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The picture of the status strip: a module on its rail, drawn here.
QPixmap modulePicture()
{
    // A 120×96 transparent pixmap, drawn at fixed coordinates.
    QPixmap picture(120, 96);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(4, 40, 112, 14); // rail
    QPainterPath body;
    body.addRoundedRect(QRectF(24, 6, 72, 84), 6, 6);
    p.setBrush(QColor(232, 234, 237));
    p.drawPath(body);
    p.setBrush(QColor(48, 70, 110));
    p.drawRect(30, 14, 60, 16); // name plate
    p.setBrush(QColor(0, 200, 0));
    p.drawEllipse(QPointF(36, 40), 3.5, 3.5); // run lamp
    p.setBrush(QColor(230, 160, 0));
    p.drawEllipse(QPointF(48, 40), 3.5, 3.5);
    p.setBrush(QColor(80, 80, 80));
    for (int i = 0; i < 6; ++i) { // terminals
        // Six pairs of terminals 11 pixels apart, from x 33 to 88, in two rows at y 62 and 78.
        p.drawEllipse(QPointF(33 + i * 11, 62), 3.5, 3.5);
        p.drawEllipse(QPointF(33 + i * 11, 78), 3.5, 3.5);
    }
    return picture;
}

// The history button's picture: a clock face, drawn here (the style offers none).
QIcon historyIcon()
{
    QPixmap picture(40, 40);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // A 40×40 picture: a face of radius 16 at the centre, with two round-capped hands.
    p.setPen(QPen(QColor(48, 70, 110), 3.5));
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QPointF(20, 20), 16, 16);
    p.setPen(QPen(QColor(48, 70, 110), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 20), QPointF(20, 9));  // minute hand
    p.drawLine(QPointF(20, 20), QPointF(28, 24)); // hour hand
    return QIcon(picture);
}

} // namespace

frmMain::frmMain()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppTitleText);
    // Order matters. The toolbar adds the history action made with the menus, and keyboard access
    // looks up a toolbar button.
    buildMenus();
    buildToolbar();
    buildStatusStrip();
    buildKeyboardAccess();

    // Load
    ApplyResCaptions(this);
    // Runs after ApplyResCaptions, so the accessible names are the tooltips as that pass leaves
    // them.
    nameToolbarButtons();
    // The hint names the two menus as the menu bar shows them.
    lblHint->setText(LoadResString(4000).arg(mnuConn->text(), mnuModel->text()));
    // 12000×8600 twips is about 8.3×6 inches. The status strip is 3000 twips, about 2.1 inches,
    // wide.
    resize(TwipsToPixels(12000, this), TwipsToPixels(8600, this));
    picCommon->setFixedWidth(TwipsToPixels(3000, this));
    InitData();
    CommLog::Instance().setRecording(true); // from the start, so that it shows what went wrong
    Timer1().stop();
    // The timer stays stopped, with the reply time-out as its interval, until something starts it.
    Timer1().setInterval(ReplyTimeoutMs);
    // Position 6 is MonitorStop in the toolbar design table.
    button(6)->setEnabled(false);
    mnuConfigCJM->setEnabled(false);
    mnuConfigCount->setEnabled(false);
    mnuAlarm->setEnabled(false);

    mnuConfig->setEnabled(true);
    mnuMonitor->setEnabled(false);
    mnuAdjustment->setEnabled(false);
    mnuConnConn->setEnabled(true);
    mnuConnDisConn->setEnabled(false);
    // Position 5 is MonitorStart and positions 8 and 9 are the upload and download buttons.
    // Position 4 is a separator.
    for (int position : {4, 5, 8, 9})
        button(position)->setEnabled(false);
    installCommands();
    // When a module command starts, the notice is cleared only if it shows an outcome. Other
    // notices stay.
    ModuleCommand::SetStartListener([this] {
        if (m_outcomeShown)
            ShowNotice(QString(), 0);
    });
}

frmMain::~frmMain()
{
    // Removed first, because the listener captures this.
    ModuleCommand::SetStartListener({});
    unloadOthers();
    // G.CommForm is cleared only when it points at this window.
    if (G.CommForm == this)
        G.CommForm = nullptr;
}

void frmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    // Both the menu and its bar action get the name, so either can be found by it.
    auto addMenu = [bar](const QString &name, const QString &caption) {
        QMenu *menu = bar->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        return menu;
    };
    // The handler is optional. Items made without one are connected separately below.
    auto addItem = [this](QMenu *menu, const QString &name, const QString &caption,
                          void (frmMain::*handler)() = nullptr) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        if (handler)
            connect(action, &QAction::triggered, this, handler);
        return action;
    };
    auto addBar = [](QMenu *menu, const QString &name) {
        QAction *separator = menu->addSeparator();
        separator->setObjectName(name);
        return separator;
    };

    QMenu *file = addMenu(QStringLiteral("mnuFile"), QStringLiteral("1000"));
    mnuFile = file->menuAction();
    mnuFileOpen = addItem(file, QStringLiteral("mnuFileOpen"), QStringLiteral("1002"));
    mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(mnuFileOpen, &QAction::triggered, this, &frmMain::mnuFileOpen_Click);
    mnuFileSave = addItem(file, QStringLiteral("mnuFileSave"), QStringLiteral("1004"),
                          &frmMain::mnuFileSave_Click);
    mnuFileSaveAs = addItem(file, QStringLiteral("mnuFileSaveAs"), QStringLiteral("1005"),
                            &frmMain::mnuFileSaveAs_Click);
    addBar(file, QStringLiteral("mnuFileBarHistory"));
    mnuFileHistory = addItem(file, QStringLiteral("mnuFileHistory"), LoadResString(5301),
                             &frmMain::mnuFileHistory_Click);
    mnuFileHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    mnuFileHistory->setIcon(historyIcon());
    mnuFileBar0 = addBar(file, QStringLiteral("mnuFileBar0"));
    mnuFileExit = addItem(file, QStringLiteral("mnuFileExit"), QStringLiteral("1012"),
                          &frmMain::mnuFileExit_Click);

    QMenu *conn = addMenu(QStringLiteral("mnuConn"), QStringLiteral("1010"));
    mnuConn = conn->menuAction();
    mnuConnConn = addItem(conn, QStringLiteral("mnuConnConn"), QStringLiteral("1010"),
                          &frmMain::mnuConnConn_Click);
    mnuConnDisConn = addItem(conn, QStringLiteral("mnuConnDisConn"), QStringLiteral("1011"),
                             &frmMain::mnuConnDisConn_Click);

    QMenu *model = addMenu(QStringLiteral("mnuModel"), QStringLiteral("1037"));
    mnuModel = model->menuAction();
    // Entry 0 is empty, so menu item i passes model number i, from 1 to 3, to mnuModelModel_Click.
    const char *modelCaptions[] = {"", "UT5", "K6", "UT8"};
    for (int i = 1; i <= 3; ++i) {
        m_model[std::size_t(i)] = model->addAction(QString::fromLatin1(modelCaptions[i]));
        m_model[std::size_t(i)]->setObjectName(QStringLiteral("mnuModelModel_%1").arg(i));
        connect(m_model[std::size_t(i)], &QAction::triggered, this,
                [this, i] { mnuModelModel_Click(i); });
    }

    QMenu *config = addMenu(QStringLiteral("mnuConfig"), QStringLiteral("1045"));
    mnuConfig = config->menuAction();
    mnuConfigModBus = addItem(config, QStringLiteral("mnuConfigModBus"), QStringLiteral("1036"),
                              &frmMain::mnuConfigModBus_Click);
    mnuConfigBar0 = addBar(config, QStringLiteral("mnuConfigBar0"));
    mnuConfigBurnout = addItem(config, QStringLiteral("mnuConfigBurnout"), QStringLiteral("2036"));
    mnuConfigFilter = addItem(config, QStringLiteral("mnuConfigFilter"), QStringLiteral("2048"));
    mnuConfigLineNoise =
        addItem(config, QStringLiteral("mnuConfigLineNoise"), QStringLiteral("2049"));
    mnuConfigCJM = addItem(config, QStringLiteral("mnuConfigCJM"), QStringLiteral("1040"));
    connect(mnuConfigBurnout, &QAction::triggered, this, &frmMain::mnuConfigBurnout_Click);
    connect(mnuConfigFilter, &QAction::triggered, this, &frmMain::mnuConfigFilter_Click);
    connect(mnuConfigLineNoise, &QAction::triggered, this, &frmMain::mnuConfigLineNoise_Click);
    connect(mnuConfigCJM, &QAction::triggered, this, &frmMain::mnuConfigCJM_Click);
    mnuConfigBar2 = addBar(config, QStringLiteral("mnuConfigBar2"));
    mnuConfigCount = addItem(config, QStringLiteral("mnuConfigCount"), QStringLiteral("1048"),
                             &frmMain::mnuConfigCount_Click);
    mnuConfigBar1 = addBar(config, QStringLiteral("mnuConfigBar1"));
    mnuConfigUpload = addItem(config, QStringLiteral("mnuConfigUpload"), QStringLiteral("2027"),
                              &frmMain::mnuConfigUpload_Click);
    mnuConfigDownload = addItem(config, QStringLiteral("mnuConfigDownload"),
                                QStringLiteral("2028"), &frmMain::mnuConfigDownload_Click);

    m_monitorMenu = addMenu(QStringLiteral("mnuMonitor"), QStringLiteral("1042"));
    mnuMonitor = m_monitorMenu->menuAction();
    // mnuMonitor_Click runs each time the menu is about to open, not on an item's choice.
    connect(m_monitorMenu, &QMenu::aboutToShow, this, &frmMain::mnuMonitor_Click);
    mnuMonitorStart = addItem(m_monitorMenu, QStringLiteral("mnuMonitorStart"),
                              QStringLiteral("1043"), &frmMain::mnuMonitorStart_Click);
    mnuMonitorStop = addItem(m_monitorMenu, QStringLiteral("mnuMonitorStop"),
                             QStringLiteral("1044"), &frmMain::mnuMonitorStop_Click);

    QMenu *adjust = addMenu(QStringLiteral("mnuAdjustment"), QStringLiteral("1046"));
    mnuAdjustment = adjust->menuAction();
    mnuAdjZeroSpan = addItem(adjust, QStringLiteral("mnuAdjZeroSpan"), QStringLiteral("1047"),
                             &frmMain::mnuAdjZeroSpan_Click);
    mnuAdjComp = addItem(adjust, QStringLiteral("mnuAdjComp"), QStringLiteral("1041"),
                         &frmMain::mnuAdjComp_Click);

    QMenu *alarm = addMenu(QStringLiteral("mnuAlarm"), QStringLiteral("2112"));
    mnuAlarm = alarm->menuAction();
    mnuAlarmOutput = addItem(alarm, QStringLiteral("mnuAlarmOutput"), QStringLiteral("2113"),
                             &frmMain::mnuAlarmOutput_Click);

    // A gap before Help, nothing to choose: a separator, which assistive technology passes over
    // (a blank entry would be announced as an unnamed, dimmed menu).
    mnuSpace1 = bar->addSeparator();
    mnuSpace1->setObjectName(QStringLiteral("mnuSpace1"));
    mnuSpace1->setEnabled(false);

    QMenu *help = addMenu(QStringLiteral("mnuHelp"), QStringLiteral("1013"));
    mnuHelp = help->menuAction();
    mnuHelpIndex = addItem(help, QStringLiteral("mnuHelpIndex"), QStringLiteral("1014"),
                           &frmMain::NotSupported);
    QMenu *contents = help->addMenu(QStringLiteral("1015"));
    mnuHelpContents = contents->menuAction();
    mnuHelpContents->setObjectName(QStringLiteral("mnuHelpContents"));
    mnuHelpContentsEnglish = addItem(contents, QStringLiteral("mnuHelpContentsEnglish"),
                                     QStringLiteral("English"), &frmMain::NotSupported);
    mnuHelpContentsJapanese = addItem(contents, QStringLiteral("mnuHelpContentsJapanese"),
                                      QStringLiteral("Japanese"), &frmMain::NotSupported);
    mnuHelpBar0 = addBar(help, QStringLiteral("mnuHelpBar0"));
    mnuHelpAbout = addItem(help, QStringLiteral("mnuHelpAbout"), QStringLiteral("1016"),
                           &frmMain::mnuHelpAbout_Click);
}

void frmMain::buildToolbar()
{
    tbToolbar = addToolBar(QStringLiteral("Toolbar"));
    tbToolbar->setObjectName(QStringLiteral("tbToolbar"));
    tbToolbar->setMovable(false);
    tbToolbar->setIconSize(QSize(20, 20));

    struct ButtonDesign
    {
        const char *key;
        int tooltip;
        QStyle::StandardPixmap picture;
    };
    // ButtonCount + 1 entries with entry 0 empty, so positions count from 1. Entries without a
    // key, at 4, 7 and 10, become separators.
    const ButtonDesign designs[ButtonCount + 1] = {
        {},
        {"Open", 1018, QStyle::SP_DialogOpenButton},
        {"Save", 1019, QStyle::SP_DialogSaveButton},
        {"SaveAs", 1017, QStyle::SP_DriveFDIcon},
        {nullptr, 0, {}},
        {"MonitorStart", 1043, QStyle::SP_MediaPlay},
        {"MonitorStop", 1044, QStyle::SP_MediaStop},
        {nullptr, 0, {}},
        {"ConfigUpload", 2027, QStyle::SP_ArrowUp},
        {"ConfigDownload", 2028, QStyle::SP_ArrowDown},
        {nullptr, 0, {}},
        {"HelpContent", 1020, QStyle::SP_MessageBoxQuestion},
    };
    for (int position = 1; position <= ButtonCount; ++position) {
        const ButtonDesign &design = designs[position];
        QAction *action = nullptr;
        if (!design.key) {
            action = tbToolbar->addSeparator();
            action->setObjectName(QStringLiteral("tbSeparator_%1").arg(position));
        } else {
            const QString key = QString::fromLatin1(design.key);
            action = tbToolbar->addAction(style()->standardIcon(design.picture), key);
            action->setObjectName(QStringLiteral("tb") + key);
            // The key is kept as a property, which button(key) searches for.
            action->setProperty(ButtonKeyProperty, key);
            action->setToolTip(QString::number(design.tooltip));
            // The action itself goes to the one handler, which tells the buttons apart.
            connect(action, &QAction::triggered, this,
                    [this, action] { tbToolbar_ButtonClick(action); });
        }
        // Separators are stored too, so positions keep matching the table, and setButtonsEnabled
        // reaches them as well.
        m_buttons[std::size_t(position)] = action;
    }
    // Not one of the eleven: no command state takes it away, so it works while monitoring.
    tbToolbar->addSeparator()->setObjectName(QStringLiteral("tbSeparator_CommLog"));
    tbCommLog = tbToolbar->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                     LoadResString(4650));
    tbCommLog->setObjectName(QStringLiteral("tbCommLog"));
    tbCommLog->setToolTip(LoadResString(4651));
    tbCommLog->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // From every window of the program (the trend, the log itself), not only the main window.
    tbCommLog->setShortcutContext(Qt::ApplicationShortcut);
    connect(tbCommLog, &QAction::triggered, this, &frmMain::tbCommLog_Click);
    // widgetForAction may return null, hence the check.
    if (QWidget *widget = tbToolbar->widgetForAction(tbCommLog))
        widget->setAccessibleName(tbCommLog->text());
    // Viewing the history never talks to the module: no command state takes it away either.
    mnuFileHistory->setToolTip(LoadResString(5302));
    // The same action as the menu item, so one enabled state serves both.
    tbToolbar->addAction(mnuFileHistory);
    if (QWidget *widget = tbToolbar->widgetForAction(mnuFileHistory))
        widget->setAccessibleName(LoadResString(5300));
}

void frmMain::buildStatusStrip()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("mdiClient"));
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    picCommon = new QWidget(central);
    picCommon->setObjectName(QStringLiteral("picCommon"));
    picCommon->setAutoFillBackground(true);
    auto *strip = new QVBoxLayout(picCommon);
    strip->setContentsMargins(10, 12, 10, 12);

    Label2 = new QLabel(QStringLiteral("TANVERO CO.,LTD"), picCommon);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    QFont company = Label2->font();
    company.setBold(true);
    Label2->setFont(company);
    strip->addWidget(Label2);

    Image1 = new QLabel(picCommon);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(modulePicture());
    Image1->setAlignment(Qt::AlignCenter);
    strip->addWidget(Image1);

    m_lblData[0] = new QLabel(picCommon);
    m_lblData[0]->setObjectName(QStringLiteral("lblData_0"));
    m_lblData[0]->setAlignment(Qt::AlignCenter);
    QFont kindFont = m_lblData[0]->font();
    kindFont.setPointSizeF(kindFont.pointSizeF() * 1.8);
    kindFont.setBold(true);
    m_lblData[0]->setFont(kindFont);
    strip->addWidget(m_lblData[0]);

    auto *table = new QGridLayout;
    table->setVerticalSpacing(2);
    // Six title and value pairs in one column. Pair k goes to grid rows 2k-2 and 2k-1, so pair 3
    // takes rows 4 and 5.
    for (int rowIndex = 1; rowIndex <= 6; ++rowIndex) {
        m_lblTitle[std::size_t(rowIndex)] = new QLabel(picCommon);
        m_lblTitle[std::size_t(rowIndex)]->setObjectName(QStringLiteral("lblTitle_%1").arg(rowIndex));
        QFont small = m_lblTitle[std::size_t(rowIndex)]->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        m_lblTitle[std::size_t(rowIndex)]->setFont(small);
        m_lblData[std::size_t(rowIndex)] = new QLabel(picCommon);
        m_lblData[std::size_t(rowIndex)]->setObjectName(QStringLiteral("lblData_%1").arg(rowIndex));
        // Selectable by mouse, so values can be copied.
        m_lblData[std::size_t(rowIndex)]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_lblData[std::size_t(rowIndex)]->setIndent(12);
        table->addWidget(m_lblTitle[std::size_t(rowIndex)], rowIndex * 2 - 2, 0);
        table->addWidget(m_lblData[std::size_t(rowIndex)], rowIndex * 2 - 1, 0);
    }
    strip->addLayout(table);
    strip->addStretch(1);

    lblHistory = new NoticeLabel(picCommon);
    lblHistory->setObjectName(QStringLiteral("lblHistory"));
    // Hidden until ShowHistoryState is given text.
    lblHistory->hide();
    strip->addWidget(lblHistory);
    lblNotice = new NoticeLabel(picCommon);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    strip->addWidget(lblNotice);
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    // A timed notice ends by this clearing, with no new timer.
    connect(m_noticeTimer, &QTimer::timeout, this, [this] { ShowNotice(QString(), 0); });
    reconnectStrip = new ReconnectStrip(picCommon);
    // The reconnect button runs the same handler as the Connect menu item.
    connect(reconnectStrip->cmdReconnect, &QPushButton::clicked, this, &frmMain::mnuConnConn_Click);
    strip->addWidget(reconnectStrip);
    row->addWidget(picCommon);

    m_childArea = new QWidget(central);
    m_childArea->setObjectName(QStringLiteral("childArea"));
    m_childArea->setBackgroundRole(QPalette::Dark);
    m_childArea->setAutoFillBackground(true);
    lblHint = new QLabel(m_childArea);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    // A card in the window's own colours, readable on the dark area whatever the desktop's theme.
    lblHint->setAutoFillBackground(true);
    lblHint->setBackgroundRole(QPalette::Window);
    lblHint->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    lblHint->setMargin(12);
    QFont hintFont = lblHint->font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * 1.2);
    lblHint->setFont(hintFont);
    // Panels are placed by ShowOnly; the layout holds only the hint.
    auto *hintLayout = new QVBoxLayout(m_childArea);
    hintLayout->setContentsMargins(24, 24, 24, 24);
    hintLayout->addWidget(lblHint);
    hintLayout->addStretch(1);
    // The child area takes all the width the strip leaves.
    row->addWidget(m_childArea, 1);
    setCentralWidget(central);
}

void frmMain::buildKeyboardAccess()
{
    // F10 opens the menu bar, as on other desktops; the arrow keys go on from there.
    auto *menus = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menus, &QShortcut::activated, this, [this] {
        // The first enabled action that carries a menu. Separators and disabled menus are passed
        // over.
        for (QAction *menu : menuBar()->actions()) {
            if (menu->isEnabled() && menu->menu()) {
                menuBar()->setActiveAction(menu);
                return;
            }
        }
    });
    // The one toolbar command no menu carries.
    button(QStringLiteral("HelpContent"))->setShortcut(QKeySequence::HelpContents);
}

// A toolbar button is announced by its tooltip, in the user's language, not by its key.
void frmMain::nameToolbarButtons()
{
    for (int position = 1; position <= ButtonCount; ++position) {
        QAction *action = button(position);
        // Separators are skipped, and so is a null widget.
        if (QWidget *widget = tbToolbar->widgetForAction(action); widget && !action->isSeparator())
            widget->setAccessibleName(action->toolTip());
    }
}

QAction *frmMain::button(const QString &key) const
{
    // A linear search. Entry 0 is null and skipped, and an unknown key gives nullptr.
    for (QAction *action : m_buttons) {
        if (action && action->property(ButtonKeyProperty).toString() == key)
            return action;
    }
    return nullptr;
}

void frmMain::setButtonsEnabled(bool enabled)
{
    for (int position = 1; position <= ButtonCount; ++position)
        button(position)->setEnabled(enabled);
}

void frmMain::ShowNotice(const QString &text, int ms)
{
    // Any notice clears the outcome flag. ShowOutcome sets it again afterwards.
    m_outcomeShown = false;
    lblNotice->setText(text);
    lblNotice->setToolTip(text);
    // With ms above 0, the notice clears after ms. With 0 it stays, and any earlier timer is
    // stopped so that it cannot clear this text.
    if (ms > 0)
        m_noticeTimer->start(ms);
    else
        m_noticeTimer->stop();
}

void frmMain::ShowHistoryState(const QString &text)
{
    lblHistory->setText(text);
    lblHistory->setToolTip(text);
    // Hidden when empty, so it takes no room in the strip.
    lblHistory->setVisible(!text.isEmpty());
}

void frmMain::ShowOutcome(const QString &text)
{
    ShowNotice(text, 0);
    // Set after ShowNotice, which has just cleared it. An empty text therefore never counts as an
    // outcome.
    m_outcomeShown = !text.isEmpty();
}

TalkingButtonsHeld::TalkingButtonsHeld(frmMain &main)
    : m_before({main.button(QStringLiteral("MonitorStart")),
                main.button(QStringLiteral("ConfigUpload")),
                main.button(QStringLiteral("ConfigDownload"))})
{
    // The three buttons' states are recorded first and then switched off. The destructor puts them
    // back.
    m_before.SetAll(false);
}

TalkingButtonsHeld::~TalkingButtonsHeld()
{
    // A download ended by a lost line, Disconnect or Exit: what runs next sets the commands.
    if (!ModuleCommand::Cancelled())
        m_before.Restore();
}

void SetMenuStates(frmMain &main, std::initializer_list<MenuState> states)
{
    // Each state names a QAction pointer member of frmMain through a pointer to member.
    for (const MenuState &state : states)
        (main.*state.menu)->setEnabled(state.enabled);
}

CommandStates::CommandStates(const frmMain &main)
{
    // Every QAction under the main window, the menus' and the toolbar's among them.
    for (QAction *action : main.findChildren<QAction *>())
        m_states.emplace_back(action, action->isEnabled());
}

CommandStates::CommandStates(std::initializer_list<QAction *> commands)
{
    for (QAction *action : commands)
        m_states.emplace_back(action, action->isEnabled());
}

void CommandStates::SetAll(bool enabled) const
{
    for (const auto &entry : m_states) {
        // Null entries, such as a button lookup that found nothing, are skipped.
        if (entry.first)
            entry.first->setEnabled(enabled);
    }
}

void CommandStates::Restore() const
{
    // Puts back the recorded flags, overriding any change made since the record.
    for (const auto &[action, enabled] : m_states) {
        if (action)
            action->setEnabled(enabled);
    }
}

bool OpenLink()
{
    // Set before CommOpen, which runs with it set. The result is whatever G.LinkUp holds
    // afterwards.
    G.CommForm = &Forms::get<frmMain>();
    CommOpen();
    return G.LinkUp;
}

void ShowOnly(QWidget &window)
{
    const auto loaded = Forms::loaded();
    // Walks down from the last loaded form to index 1. The form at index 0 is never hidden here.
    for (std::size_t i = loaded.size(); i-- > 1;) {
        if (loaded[i] != &window)
            loaded[i]->hide();
    }
    QWidget *reference = window.parentWidget() ? window.parentWidget() : &window;
    // The hint is hidden only when the window sits in the main window's child area.
    if (frmMain *main = Forms::ifLoaded<frmMain>(); main && reference == main->childArea())
        main->lblHint->hide();
    // Relative to the parent. At 96 dots per inch this is about −2 and −3 pixels for the origin
    // and 590×525 pixels for the size.
    window.setGeometry(TwipsToPixels(-30, reference), TwipsToPixels(-50, reference),
                       TwipsToPixels(8850, reference), TwipsToPixels(7880, reference));
    window.show();
    window.raise();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (ModuleCommand::Running()) {
        // A command is waiting for the module: it ends quietly first, then the window closes.
        // No code of that command runs on after its windows are gone.
        event->ignore();
        // The close is refused for now. Once Cancel calls back, a zero timer closes the window
        // again on the next pass of the event loop.
        ModuleCommand::Cancel([this] { QTimer::singleShot(0, this, &QWidget::close); });
        return;
    }
    unloadOthers();
    event->accept(); // the last window closes: the program ends
}

void frmMain::unloadOthers()
{
    // The list is read again on each pass, because unloading one window can change it. The last
    // loaded window other than this goes first, until none remain.
    for (;;) {
        const auto loaded = Forms::loaded();
        QWidget *last = nullptr;
        for (std::size_t i = loaded.size(); i-- > 0;) {
            if (loaded[i] != this) {
                last = loaded[i];
                break;
            }
        }
        if (!last)
            return;
        Forms::unload(last);
    }
}
