/*
 * A modal dialog that sets G.PortNumber to port 1 or 2. Each port row has a radio button, the
 * port's name and a line telling which device ResolvePort finds for it. A mouse release on the
 * name or the device line checks that row, through the event filter. CommPort() shows the dialog,
 * reads whether OK closed it, then unloads it. The constructor always checks port 1 first.
 */
#include "app/frmCommPort.h"

#include "app/frmPortDevice.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/Resources.h"
#include "link/PortNames.h"
#include "model/Globals.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmCommPort::frmCommPort()
{
    setObjectName(QStringLiteral("frmCommPort"));
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("Communication Port"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    SetTag(Label1, 3001);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *grid = new QGridLayout(Frame1);
    // Indices 1 and 2 are used, matching the port numbers, and port i sits on grid row i-1.
    for (int i = 1; i <= 2; ++i) {
        m_option[i] = new QRadioButton(Frame1);
        m_option[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        m_label2[i] = new QLabel(QStringLiteral("COM%1").arg(i), Frame1);
        m_label2[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
        m_label2[i]->installEventFilter(this); // a click on the name picks the port too
        m_device[i] = new QLabel(Frame1);
        m_device[i]->setObjectName(QStringLiteral("lblDevice_%1").arg(i));
        m_device[i]->setForegroundRole(QPalette::PlaceholderText); // it tells, it is no choice
        // The device line picks its port too, as the name does.
        m_device[i]->installEventFilter(this);
        grid->addWidget(m_option[i], i - 1, 0);
        grid->addWidget(m_label2[i], i - 1, 1);
        grid->addWidget(m_device[i], i - 1, 2);
    }
    // The device column takes all extra width.
    grid->setColumnStretch(2, 1);

    cmdDevice = new QPushButton(LoadResString(4620), this);
    cmdDevice->setObjectName(QStringLiteral("cmdDevice"));
    // Not auto-default, so Enter presses OK rather than the device chooser.
    cmdDevice->setAutoDefault(false);
    connect(cmdDevice, &QPushButton::clicked, this, &frmCommPort::cmdDevice_Click);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmCommPort::cmdOK_Click);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Frame1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdDevice);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(220);

    // Load
    ApplyResCaptions(this);
    // Port 1 is checked whatever G.PortNumber holds.
    m_option[1]->setChecked(true);
    ShowDevices();
}

void frmCommPort::ShowDevices()
{
    for (int i = 1; i <= 2; ++i) {
        const PortDevice port = ResolvePort(i);
        QString text;
        // Environment shows the device together with the variable name. Remembered shows the
        // adapter text when nothing was found, the present port's entry text when there is one,
        // and the plain device name otherwise. Any other source shows the device name.
        switch (port.source) {
        case PortDevice::Source::Environment:
            text = LoadResString(4635).arg(port.device, PortVariable(i));
            break;
        case PortDevice::Source::Remembered:
            if (!port.found)
                text = LoadResString(4636).arg(AdapterText(*port.adapter));
            else if (port.present)
                text = PortEntryText(*port.present);
            else
                text = port.device;
            break;
        default:
            text = port.device;
            break;
        }
        m_device[i]->setText(text);
        // The choice has no text of its own: a screen reader announces the port and its device.
        m_option[i]->setAccessibleName(m_label2[i]->text());
        m_option[i]->setAccessibleDescription(text);
    }
}

void frmCommPort::cmdDevice_Click()
{
    // The chooser starts from the checked port. The rows are redrawn afterwards, as the choice may
    // change what ResolvePort reports. A result below 1 leaves the checked port as it was.
    const int current = m_option[2]->isChecked() ? 2 : 1;
    const int chosen = frmPortDevice::ChooseDevice(current);
    ShowDevices();
    if (chosen >= 1)
        m_option[chosen]->setChecked(true);
}

bool frmCommPort::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on to the base class afterwards, so the labels still get it.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 1; i <= 2; ++i) {
            if (watched == m_label2[i] || watched == m_device[i])
                m_option[i]->setChecked(true);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmCommPort::cmdOK_Click()
{
    // If neither button is checked, G.PortNumber keeps its value.
    if (m_option[1]->isChecked())
        G.PortNumber = 1;
    else if (m_option[2]->isChecked())
        G.PortNumber = 2;
    // Only OK sets m_chosen. Closing by the frame leaves it false, and CommPort() then returns
    // false.
    m_chosen = true;
    accept();
}

bool frmCommPort::CommPort()
{
    auto &dialog = Forms::get<frmCommPort>();
    ShowModal(dialog);
    // Read before the unload, which disposes of the dialog.
    const bool chosen = dialog.m_chosen;
    Forms::unload<frmCommPort>();
    return chosen;
}
