/*
 * A dialog that assigns a device to port COM1 or COM2: either a serial device picked from the list
 * of present ports, or a device server typed as a network address. ChooseDevice loads the form,
 * prepare checks the radio button for the requested port and fills the list, and the dialog then
 * runs modally. Picking a row clears the address, and typing an address clears the selection. OK
 * records the choice with RememberAdapter, Standard drops it with ForgetAdapter, and each stores
 * the target port in m_assigned, which ChooseDevice returns.
 */
#include "app/frmPortDevice.h"

#include "base/Forms.h"
#include "base/Modal.h"
#include "base/Resources.h"
#include "link/TcpAddress.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Indexes the tree's columns, in the same order the header labels are given.
enum Column
{
    DeviceColumn,
    DescriptionColumn,
    MakerColumn,
    SerialColumn,
    UsbColumn,
    Columns
};

// Vendor and product as four-digit hex joined by a colon, e.g. vendor 0x0403 and product 0x6001
// give "0403:6001". Both zero means no USB identity, so the cell stays empty.
QString usbId(const PortEntry &port)
{
    if (port.vendorId == 0 && port.productId == 0)
        return {};
    return QStringLiteral("%1:%2")
        .arg(port.vendorId, 4, 16, QLatin1Char('0'))
        .arg(port.productId, 4, 16, QLatin1Char('0'));
}
} // namespace

frmPortDevice::frmPortDevice()
{
    setObjectName(QStringLiteral("frmPortDevice"));
    setWindowTitle(LoadResString(4621));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    lblPorts = new QLabel(LoadResString(4622), this);
    lblPorts->setObjectName(QStringLiteral("lblPorts"));

    lstPorts = new QTreeWidget(this);
    lstPorts->setObjectName(QStringLiteral("lstPorts"));
    lstPorts->setAccessibleName(LoadResString(4622));
    lstPorts->setRootIsDecorated(false);
    lstPorts->setAllColumnsShowFocus(true);
    lstPorts->setUniformRowHeights(true);
    lstPorts->setHeaderLabels({LoadResString(4623), LoadResString(4624), LoadResString(4625),
                               LoadResString(4626), LoadResString(4627)});
    lstPorts->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lblPorts->setBuddy(lstPorts);
    connect(lstPorts, &QTreeWidget::itemSelectionChanged, this, &frmPortDevice::selectionChanged);
    connect(lstPorts, &QTreeWidget::itemDoubleClicked, this, &frmPortDevice::cmdOK_Click);

    lblEmpty = new QLabel(LoadResString(4633), this);
    lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
    lblEmpty->setWordWrap(true);

    lblTarget = new QLabel(LoadResString(4628), this);
    lblTarget->setObjectName(QStringLiteral("lblTarget"));
    auto *targetRow = new QHBoxLayout;
    targetRow->addWidget(lblTarget);
    // The buttons sit at indices 1 and 2, so an index is its port number. toggled fires for the
    // button going off as well as the one going on, and the check keeps showTarget to one run per
    // switch.
    for (int i = 1; i <= 2; ++i) {
        m_target[std::size_t(i)] = new QRadioButton(QStringLiteral("COM%1").arg(i), this);
        m_target[std::size_t(i)]->setObjectName(QStringLiteral("optTarget_%1").arg(i));
        connect(m_target[std::size_t(i)], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                showTarget();
        });
        targetRow->addWidget(m_target[std::size_t(i)]);
    }
    targetRow->addStretch(1);

    lblAddress = new QLabel(LoadResString(4975), this);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    txtAddress = new QLineEdit(this);
    txtAddress->setObjectName(QStringLiteral("txtAddress"));
    txtAddress->setPlaceholderText(LoadResString(4976));
    txtAddress->setAccessibleName(LoadResString(4975));
    txtAddress->setClearButtonEnabled(true);
    lblAddress->setBuddy(txtAddress);
    connect(txtAddress, &QLineEdit::textEdited, this, &frmPortDevice::addressEdited);
    lblAddressError = new QLabel(this);
    lblAddressError->setObjectName(QStringLiteral("lblAddressError"));
    lblAddressError->setWordWrap(true);
    // The address error shows in dark red and stays hidden until chooseAddress rejects an address.
    QPalette warning = lblAddressError->palette();
    warning.setColor(QPalette::WindowText, QColor(176, 0, 0));
    lblAddressError->setPalette(warning);
    lblAddressError->hide();

    lblEnvironment = new QLabel(this);
    lblEnvironment->setObjectName(QStringLiteral("lblEnvironment"));
    lblEnvironment->setWordWrap(true);

    cmdRefresh = new QPushButton(LoadResString(4629), this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    // Only OK is the default button, so Enter in the address field or the list confirms the dialog
    // rather than refreshing or resetting.
    cmdRefresh->setAutoDefault(false);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmPortDevice::cmdRefresh_Click);
    cmdStandard = new QPushButton(LoadResString(4630), this);
    cmdStandard->setObjectName(QStringLiteral("cmdStandard"));
    cmdStandard->setAutoDefault(false);
    connect(cmdStandard, &QPushButton::clicked, this, &frmPortDevice::cmdStandard_Click);
    cmdOK = new QPushButton(LoadResString(4631), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmPortDevice::cmdOK_Click);
    cmdCancel = new QPushButton(LoadResString(4632), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    // Cancel closes without touching m_assigned or the remembered devices.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdRefresh);
    buttons->addWidget(cmdStandard);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPorts);
    layout->addWidget(lstPorts, 1);
    layout->addWidget(lblEmpty);
    layout->addWidget(lblAddress);
    layout->addWidget(txtAddress);
    layout->addWidget(lblAddressError);
    layout->addLayout(targetRow);
    layout->addWidget(lblEnvironment);
    layout->addLayout(buttons);
    resize(640, 300);
}

int frmPortDevice::ChooseDevice(int portNumber)
{
    auto &dialog = Forms::get<frmPortDevice>();
    dialog.prepare(portNumber);
    ShowModal(dialog);
    // The assigned port is read while the form is still loaded, before Forms::unload.
    const int assigned = dialog.m_assigned;
    Forms::unload<frmPortDevice>();
    return assigned;
}

void frmPortDevice::prepare(int portNumber)
{
    // Any port number but 2 falls back to COM1. If that button is already checked, toggled does
    // not fire, but the refresh below calls showTarget anyway.
    m_target[portNumber == 2 ? 2 : 1]->setChecked(true);
    cmdRefresh_Click();
}

int frmPortDevice::target() const
{
    return m_target[2]->isChecked() ? 2 : 1;
}

void frmPortDevice::cmdRefresh_Click()
{
    // Rows are added in m_ports order, so a row's top-level index is its index into m_ports, which
    // showTarget and cmdOK_Click rely on.
    m_ports = PresentPorts();
    lstPorts->clear();
    for (const PortEntry &port : m_ports) {
        auto *row = new QTreeWidgetItem(lstPorts);
        row->setText(DeviceColumn, port.device);
        row->setText(DescriptionColumn, port.description);
        row->setText(MakerColumn, port.maker);
        row->setText(SerialColumn, port.serialNumber);
        row->setText(UsbColumn, usbId(port));
    }
    lblEmpty->setVisible(m_ports.isEmpty());
    showTarget();
}

// Selects the device the target port stands for now, and says when the environment decides.
void frmPortDevice::showTarget()
{
    const int port = target();
    const PortDevice device = ResolvePort(port);
    lstPorts->clearSelection();
    lstPorts->setCurrentItem(nullptr); // no row looks chosen when none is
    for (int i = 0; i < m_ports.size(); ++i) {
        // For a found adapter, the row is matched by the name of the device now present for it;
        // otherwise it is matched by the resolved device name itself. When nothing matches, the
        // selection cleared above leaves no row current.
        const bool current = device.adapter && device.found
                                 ? device.present && m_ports[i].device == device.present->device
                                 : m_ports[i].device == device.device;
        if (current)
            lstPorts->setCurrentItem(lstPorts->topLevelItem(i));
    }
    // A remembered device server is shown as its address, ready to be changed.
    const bool server =
        device.source == PortDevice::Source::Remembered && IsTcpAddress(device.device);
    // setText does not emit textEdited, so this does not run addressEdited or clear the list
    // selection.
    txtAddress->setText(server ? device.device : QString());
    lblAddressError->hide();
    const bool fromEnvironment = device.source == PortDevice::Source::Environment;
    lblEnvironment->setVisible(fromEnvironment);
    if (fromEnvironment)
        lblEnvironment->setText(LoadResString(4634).arg(
            PortVariable(port), QStringLiteral("COM%1").arg(port), device.device));
    // Standard has something to undo only when the port's device was remembered. The tooltip names
    // the device the port would fall back to.
    cmdStandard->setEnabled(device.source == PortDevice::Source::Remembered);
    cmdStandard->setToolTip(
        LoadResString(4637).arg(QStringLiteral("COM%1").arg(port), StandardPortDevice(port)));
    selectionChanged();
}

void frmPortDevice::selectionChanged()
{
    // A port picked from the list is the choice: the address is cleared.
    if (!lstPorts->selectedItems().isEmpty()) {
        txtAddress->clear();
        lblAddressError->hide();
    }
    // OK needs a choice: a selected row or a non-blank address.
    cmdOK->setEnabled(!lstPorts->selectedItems().isEmpty() ||
                      !txtAddress->text().trimmed().isEmpty());
}

// Runs only on the user's own edits to the address, not on text set by showTarget.
void frmPortDevice::addressEdited()
{
    // A typed address is the choice: no listed port looks chosen with it.
    if (!txtAddress->text().trimmed().isEmpty()) {
        lstPorts->clearSelection();
        lstPorts->setCurrentItem(nullptr);
    }
    lblAddressError->hide();
    selectionChanged();
}

// Assigns the typed address; false (the reason shown under it) when it is no usable address.
bool frmPortDevice::chooseAddress()
{
    QString why;
    // ParseTcpAddress fills why when it fails. On success the text of the parsed address is
    // stored, not the raw input.
    const auto address = ParseTcpAddress(txtAddress->text().trimmed(), &why);
    if (!address) {
        lblAddressError->setText(LoadResString(4977).arg(why));
        lblAddressError->show();
        txtAddress->setFocus();
        return false;
    }
    // The server is remembered as a port entry whose device is its address; its other fields keep
    // their defaults.
    PortEntry server;
    server.device = address->text();
    RememberAdapter(target(), server);
    m_assigned = target();
    return true;
}

void frmPortDevice::cmdOK_Click()
{
    // A non-blank address wins over any list selection. When the address is rejected, the dialog
    // stays open with the reason shown.
    if (!txtAddress->text().trimmed().isEmpty()) {
        if (chooseAddress())
            accept();
        return;
    }
    const QList<QTreeWidgetItem *> selected = lstPorts->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = lstPorts->indexOfTopLevelItem(selected.first());
    // Guards against a selected row with no matching entry in m_ports.
    if (row < 0 || row >= m_ports.size())
        return;
    RememberAdapter(target(), m_ports[row]);
    m_assigned = target();
    accept();
}

void frmPortDevice::cmdStandard_Click()
{
    // Dropping the remembered device returns the port to its standard device. This still counts as
    // an assignment, so the dialog closes with accept.
    ForgetAdapter(target());
    m_assigned = target();
    accept();
}
