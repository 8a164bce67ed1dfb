/*
 * The shared base of the channel editors and the helpers their Download commands use.
 * EditorCommand pairs a ModuleCommand with an application-wide InputBlock and raises the window's
 * m_talking count, so Talking() is true while any such command lives. ConfirmedDownload asks for
 * confirmation first, then takes the command, then runs the write through RunDownload. RunDownload
 * holds the toolbar's talking buttons and counts writes in a WriteSeries around the download. The
 * remaining free functions check typed text and convert it to and from numbers.
 */
#include "editors/EditorWindow.h"

#include "app/frmDialog.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "base/Twips.h"
#include "connection/DisplayRules.h"
#include "link/Communication.h"
#include "link/ExchangeFailure.h"
#include "link/TxtBus.h"
#include "model/Globals.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

// Swallows the user's input to one window, and its closing, while that window's command talks.
// Other windows (the port dialog, message boxes) stay usable.
class InputBlock : public QObject
{
public:
    // The filter is installed on the whole application, so it sees every widget's events;
    // eventFilter narrows it to the one window.
    explicit InputBlock(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~InputBlock() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Objects that are not widgets pass untouched, and so does everything once the blocked
        // window is destroyed and the QPointer has turned null.
        if (!watched->isWidgetType() || !m_window)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // window() is the top-level widget, so child controls of the blocked window are caught
        // too, while message boxes and other windows pass.
        if (widget->window() != m_window)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
            // Returning true consumes the event, so clicks, keys, shortcuts and wheel turns never
            // reach the window's controls.
            return true;
        case QEvent::Close:
            // The window frame's close button; the command's own close() goes through.
            if (widget == m_window.data() && event->spontaneous()) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

EditorWindow::EditorWindow(const QString &objectName, int titleResource)
    : QDialog(Forms::ifLoaded<frmMain>())
{
    setObjectName(objectName);
    // CustomizeWindowHint with only the title and close hints leaves the frame without minimize or
    // maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    SetTag(this, titleResource);
}

void EditorWindow::PlaceOnMain()
{
    const QWidget *main = Forms::ifLoaded<frmMain>();
    if (!main)
        return;
    // For a top-level window, pos() is the outer frame's corner, so the offset is measured from
    // the main window's frame.
    move(main->pos() + QPoint(TwipsToPixels(90, main), TwipsToPixels(1800, main)));
}

QFrame *EditorWindow::LayOutSetting(QLabel *heading, QWidget *control, QWidget *unit,
                                    QPushButton *download, QPushButton *exit)
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame3"));
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *grid = new QGridLayout(frame);
    grid->addWidget(heading, 0, 0, 1, 2);
    grid->addWidget(control, 1, 0);
    if (unit)
        grid->addWidget(unit, 1, 1);
    // The stretch goes to the first empty column: column 1 without a unit, column 2 with one, so
    // the control and unit keep their natural widths at the left.
    grid->setColumnStretch(unit ? 2 : 1, 1);
    grid->setContentsMargins(14, 10, 14, 14);
    // Wide enough for the window's title beside the frame's buttons.
    frame->setMinimumWidth(TwipsToPixels(3900, this));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(download);
    buttons->addWidget(exit);
    auto *page = new QVBoxLayout(this);
    page->addWidget(frame);
    page->addLayout(buttons);
    // With SetFixedSize the window takes its layout's size hint and cannot be resized.
    page->setSizeConstraint(QLayout::SetFixedSize);
    return frame;
}

EditorCommand::EditorCommand(EditorWindow &window) : m_window(&window)
{
    // When another command holds the module, neither the count nor the filter is touched; the
    // destructor's matching check keeps m_talking balanced.
    if (!m_command)
        return;
    ++window.m_talking;
    m_inputBlock = std::make_unique<InputBlock>(&window);
}

EditorCommand::~EditorCommand()
{
    // The filter is removed even when the window is already gone; the count is lowered only by a
    // command that raised it, and only on a live window.
    m_inputBlock.reset();
    if (m_command && m_window)
        --m_window->m_talking;
}

void EditorWindow::ConfirmedDownload(const QString &confirmation, const QString &failTitle,
                                     const std::function<bool()> &download)
{
    // Confirmation comes before the command is taken, so a user who declines never holds the
    // module.
    frmDialog::Dialog(confirmation);
    if (!G.DialogOk)
        return;
    EditorCommand command(*this);
    if (!command)
        return;
    if (!RunDownload(download))
        MsgBox(LoadResString(3003), MsgIcon::Critical, failTitle);
}

bool RunDownload(const std::function<bool()> &download)
{
    frmMain *main = Forms::ifLoaded<frmMain>();
    // Both held and series live until the return, so the outcome text is shown while the buttons
    // are still held.
    std::optional<TalkingButtonsHeld> held;
    if (main)
        held.emplace(*main);
    WriteSeries series;
    const bool ok = download();
    if (main)
        main->ShowOutcome(ok ? series.doneText() : series.stoppedText());
    return ok;
}

bool ModuleFree()
{
    // The probe ends at return, so a true result does not keep the module held.
    ModuleCommand probe; // tells the user when the module is busy
    return bool(probe);
}

bool IsModuleText(const QString &text)
{
    return IsPlainText(text) && !text.contains(QLatin1Char('"'));
}

void RefuseFieldText(const QString &field, const QString &text)
{
    MsgBox(LoadResString(4100).arg(field, VisibleText(text)), MsgIcon::Exclamation, field);
}

double TextValue(const QString &text)
{
    return MeasuredValue(ToDecimalPoint(text));
}

QString OneDecimalText(double value)
{
    // Testing the tenfold value also catches finite input that overflows when multiplied, such as
    // 1e308 becoming infinity; all of these print as 0.0.
    if (!std::isfinite(value * 10.0))
        value = 0.0;
    const double rounded = std::round(value * 10.0) / 10.0;
    // Rounding -0.04 gives -0.0, which would print "-0.0"; -0.0 compares equal to 0.0, so it
    // prints "0.0".
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 1);
}
