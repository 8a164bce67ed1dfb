// The Modbus settings windows against a simulated module, opened from the Configuration menu as
// the user opens them: opening with the settings the module holds, download with the node address
// check, echo failures, upload, the restart with its question and its pause, Exit keeping unsent
// selections, and positions a list does not have.

#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Resources.h"
#include "link/Communication.h"
#include "link/ModuleCommand.h"
#include "model/Globals.h"
#include "settings/ModbusSettings.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <array>

namespace {

using Positions = std::array<int16_t, 5>;

// Opens the Modbus window of the connected kind and hands it to `act`, which must close it or
// leave it to the program to close.
void openModbus(ModalAnswerer &answers, std::function<void(ModbusWindow &)> act)
{
    answers.expect<ModbusWindow>([act](ModbusWindow &window) { act(window); });
    frmMain &main = Forms::get<frmMain>();
    // The main window offers no Modbus entry for a VQ4 module; the window guards itself as well.
    if (main.mnuConfigModBus->isEnabled())
        main.mnuConfigModBus->trigger();
    else
        main.mnuConfigModBus_Click();
}

Positions selections(const ModbusWindow &window)
{
    Positions p{};
    for (int i = 0; i < ModbusWindow::Lists; ++i)
        p[std::size_t(i)] = int16_t(window.cboData(i)->currentIndex());
    return p;
}

// The four settings the module holds, at their positions in a settings array; the bit length,
// which the module never gets, as `bitLength`.
Positions held(const SimModule &module, int16_t bitLength = 0)
{
    return {int16_t(module.modbus(Item::ModbusBaud)), bitLength,
            int16_t(module.modbus(Item::ModbusParity)),
            int16_t(module.modbus(Item::ModbusStopBits)),
            int16_t(module.modbus(Item::ModbusFloat))};
}

void holdSettings(SimModule &module, const Positions &p)
{
    module.setModbus(Item::ModbusBaud, p[0]);
    module.setModbus(Item::ModbusParity, p[2]);
    module.setModbus(Item::ModbusStopBits, p[3]);
    module.setModbus(Item::ModbusFloat, p[4]);
}

// The reads of the opening: the node address, then the four settings.
const QString OpeningReads = QStringLiteral("G01 I80 D I81 D I83 D I84 D I86 D");

QList<bool> controlStates(const ModbusWindow &window)
{
    QList<bool> states;
    for (int i = 0; i < ModbusWindow::Lists; ++i)
        states << window.cboData(i)->isEnabled();
    for (const QPushButton *b :
         {window.cmdUpload, window.cmdDnload, window.cmdVQ7Res, window.cmdExit})
        states << b->isEnabled();
    if (auto *ut8 = qobject_cast<const frmModSetUt8 *>(&window))
        states << ut8->txtAddress->isEnabled();
    return states;
}

} // namespace

Q_DECLARE_METATYPE(Positions)

class TestModbusSettings : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetProgramState(); }
    void cleanup() { QVERIFY(!ModuleCommand::Running()); }

    void opening_data();
    void opening();
    void failedOpeningRead_data();
    void failedOpeningRead();
    void download_data();
    void download();
    void downloadOfOneChangedSetting_data();
    void downloadOfOneChangedSetting();
    void failedWriteStopsAndCloses_data();
    void failedWriteStopsAndCloses();
    void upload_data();
    void upload();
    void restartAsksFirst_data();
    void restartAsksFirst();
    void restart_data();
    void restart();
    void failedRestart_data();
    void failedRestart();
    void exitKeepsSelections_data();
    void exitKeepsSelections();
    void positionOutsideItsList();
    void addressEntryKeepsDigitsOnly();
    void commandAfterALostLinkWaitsForConnect();
};

void TestModbusSettings::opening_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("addressEditable");
    QTest::addColumn<QStringList>("bauds");
    QTest::addColumn<bool>("download");
    QTest::addColumn<Positions>("holds"); // what the module holds
    const QStringList three{"9600", "19200", "38400"};
    const QStringList four{"9600", "19200", "38400", "57600"};
    const Positions at19200Odd{1, 0, 1, 1, 1};
    QTest::newRow("UT5") << "VQ7_UT5" << 0 << "frmModSet" << false << three << true << at19200Odd;
    QTest::newRow("L7") << "VQ7_L7" << 0 << "frmModSet" << false << three << true
                        << Positions{0, 0, 0, 0, 1};
    QTest::newRow("VQ2 model: no download")
        << "VQ2_UT5" << 0 << "frmModSet" << false << three << false << at19200Odd;
    QTest::newRow("VQ4 model: no download")
        << "VQ4_UT5" << 0 << "frmModSet" << false << three << false << at19200Odd;
    QTest::newRow("UT8 with the address option")
        << "VQ7S_UT8" << 48 << "frmModSetUt8" << true << four << true << at19200Odd;
    QTest::newRow("UT8 with only the address option")
        << "VQ7S_UT8" << 32 << "frmModSetUt8" << true << four << true << Positions{3, 0, 1, 0, 1};
    QTest::newRow("UT8 without the address option")
        << "VQ7S_UT8" << 16 << "frmModSetUt8" << false << four << true << at19200Odd;
}

// Opening reads the node address and the settings the module holds, and shows those, not the
// program's own array, which takes them; only the UT8 window offers 57600 baud and an address
// entry, and that only when the module takes an address.
void TestModbusSettings::opening()
{
    QFETCH(QString, model);
    QFETCH(int, option);
    QFETCH(QString, window);
    QFETCH(bool, addressEditable);
    QFETCH(QStringList, bauds);
    QFETCH(bool, download);
    QFETCH(Positions, holds);
    auto module = ConnectSimModule(model, option);
    module->setModbus(Item::ModbusNode, 17);
    holdSettings(*module, holds);
    const bool ut8 = window == QLatin1String("frmModSetUt8");
    Positions &array = ut8 ? G.ModbusSetUt8 : G.ModbusSet;
    array = Positions{2, 0, 2, 0, 0};

    QString address, title;
    QStringList shownBauds;
    Positions shown{};
    bool addressEnabled = false, downloadEnabled = false;
    ModalAnswerer answers;
    MsgRecorder boxes;
    openModbus(answers, [&](ModbusWindow &w) {
        title = QString::fromLatin1(w.metaObject()->className());
        for (int i = 0; i < w.cboData(0)->count(); ++i)
            shownBauds << w.cboData(0)->itemText(i);
        shown = selections(w);
        if (auto *u = qobject_cast<frmModSetUt8 *>(&w)) {
            address = u->txtAddress->text();
            addressEnabled = u->txtAddress->isEnabled();
        } else {
            address = static_cast<frmModSet &>(w).lblAddress->text();
        }
        downloadEnabled = w.cmdDnload->isEnabled();
        w.cmdExit->click();
    });

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(title, window);
    QCOMPARE(Wire(*module), OpeningReads);
    QCOMPARE(address, QStringLiteral("17"));
    QCOMPARE(addressEnabled, addressEditable);
    QCOMPARE(shownBauds, bauds);
    QCOMPARE(shown, holds);
    QCOMPARE(array, holds);
    QCOMPARE(downloadEnabled, download);
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(!Forms::ifLoaded<frmModSet>() && !Forms::ifLoaded<frmModSetUt8>());
}

void TestModbusSettings::failedOpeningRead_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("baud"); // what the module holds; parity ODD, 2 stop bits, swapped
    QTest::addColumn<QString>("wire");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<Positions>("stored"); // the array afterwards (it was {2, 0, 2, 0, 0})
    const QString incomplete = "ModBus Setting: Upload Incomplete";
    const QString timeout = "Send/Receive: Timeout";
    const Positions untouched{2, 0, 2, 0, 0};
    QTest::newRow("UT5: node address not answered")
        << "VQ7_UT5"
        << "silence:item=80" << 1 << "G01 I80 D" << QStringList{timeout, incomplete} << untouched;
    QTest::newRow("UT5: node address garbled")
        << "VQ7_UT5"
        << "garble:item=80" << 1 << "G01 I80 D" << QStringList{incomplete} << untouched;
    QTest::newRow("UT5: baud rate not answered") << "VQ7_UT5"
                                                 << "silence:item=81" << 1 << "G01 I80 D I81 D"
                                                 << QStringList{timeout, incomplete} << untouched;
    QTest::newRow("UT5: stop bits garbled")
        << "VQ7_UT5"
        << "garble:item=84" << 1 << "G01 I80 D I81 D I83 D I84 D" << QStringList{incomplete}
        << Positions{1, 0, 1, 0, 0};
    QTest::newRow("UT5: 57600 is no position of its list")
        << "VQ7_UT5"
        << "" << 3 << "G01 I80 D I81 D" << QStringList{incomplete} << untouched;
    QTest::newRow("UT8: parity garbled") << "VQ7S_UT8"
                                         << "garble:item=83" << 3 << "G01 I80 D I81 D I83 D"
                                         << QStringList{incomplete} << Positions{3, 0, 2, 0, 0};
    QTest::newRow("UT8: floating type not answered")
        << "VQ7S_UT8"
        << "silence:item=86" << 1 << OpeningReads << QStringList{timeout, incomplete}
        << Positions{1, 0, 1, 1, 0};
}

// An opening read that fails is told as a failed Upload is, the window is not shown, and nothing
// is sent after the failing read; the settings read before it stay in the array, as with Upload.
void TestModbusSettings::failedOpeningRead()
{
    QFETCH(QString, model);
    QFETCH(QString, fault);
    QFETCH(int, baud);
    QFETCH(QString, wire);
    QFETCH(QStringList, told);
    QFETCH(Positions, stored);
    auto module = ConnectSimModule(model, 48);
    Forms::get<frmMain>().Timer1().setInterval(300); // a silent module is given up sooner
    holdSettings(*module, Positions{int16_t(baud), 0, 1, 1, 1});
    if (!fault.isEmpty())
        QVERIFY(module->addFault(fault));
    const bool ut8 = model == QLatin1String("VQ7S_UT8");
    (ut8 ? G.ModbusSetUt8 : G.ModbusSet) = Positions{2, 0, 2, 0, 0};

    ModalAnswerer answers;
    MsgRecorder boxes;
    Forms::get<frmMain>().mnuConfigModBus->trigger();
    QTest::qWait(100); // anything the window would still send

    QCOMPARE(answers.shown(), QStringList{});
    QCOMPARE(Told(boxes), told);
    QCOMPARE(boxes.boxes().last().icon, MsgIcon::Critical);
    QCOMPARE(Wire(*module), wire);
    QCOMPARE(ut8 ? G.ModbusSetUt8 : G.ModbusSet, stored);
    QVERIFY(!Forms::ifLoaded<frmModSet>() && !Forms::ifLoaded<frmModSetUt8>());
}

void TestModbusSettings::download_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("address"); // typed into the UT8 window's entry
    QTest::addColumn<QString>("wire");    // empty: nothing is written
    QTest::addColumn<QStringList>("told");
    const QString settings = "I81 D3 I83 D2 I84 D0 I86 D1";
    const QStringList refused{"Modbus Setting Data Check: NodeAddress set point must be 1 to 247."};
    QTest::newRow("UT5: the four settings in order")
        << "VQ7_UT5" << 0 << ""
        << "I81 D2 I83 D2 I84 D0 I86 D1" << QStringList{};
    QTest::newRow("UT8 without the address option: no address")
        << "VQ7S_UT8" << 16 << "" << settings << QStringList{};
    QTest::newRow("UT8 address 1") << "VQ7S_UT8" << 48 << "1"
                                   << "I80 D1 " + settings << QStringList{};
    QTest::newRow("UT8 address 247") << "VQ7S_UT8" << 48 << "247"
                                     << "I80 D247 " + settings << QStringList{};
    QTest::newRow("UT8 address with a leading zero is written as its number")
        << "VQ7S_UT8" << 32 << "012"
        << "I80 D12 " + settings << QStringList{};
    QTest::newRow("UT8 address 0 refused") << "VQ7S_UT8" << 48 << "0"
                                           << "" << refused;
    QTest::newRow("UT8 address 248 refused") << "VQ7S_UT8" << 48 << "248"
                                             << "" << refused;
    QTest::newRow("UT8 address empty refused") << "VQ7S_UT8" << 48 << ""
                                               << "" << refused;
}

// Download writes the address (when the module takes one) and then baud rate, parity, stop bits
// and floating type, each echoed as a number; a refused address writes nothing and asks nothing.
void TestModbusSettings::download()
{
    QFETCH(QString, model);
    QFETCH(int, option);
    QFETCH(QString, address);
    QFETCH(QString, wire);
    QFETCH(QStringList, told);
    auto module = ConnectSimModule(model, option);
    const bool ut8 = model == QLatin1String("VQ7S_UT8");
    const Positions chosen{int16_t(ut8 ? 3 : 2), 0, 2, 0, 1};

    QString asked;
    bool stillOpen = false;
    ModalAnswerer answers;
    MsgRecorder boxes;
    openModbus(answers, [&](ModbusWindow &w) {
        module->clearTranscript();
        if (auto *u = qobject_cast<frmModSetUt8 *>(&w))
            u->txtAddress->setText(address);
        for (int i = 0; i < ModbusWindow::Lists; ++i)
            w.cboData(i)->setCurrentIndex(chosen[std::size_t(i)]);
        if (!wire.isEmpty())
            AnswerConfirmation(answers, true, &asked);
        w.cmdDnload->click();
        stillOpen = w.isVisible();
        w.cmdExit->click();
    });

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(Told(boxes), told);
    QCOMPARE(Wire(*module), wire);
    QVERIFY(stillOpen);
    if (wire.isEmpty()) {
        QCOMPARE(answers.shown().size(), 1); // no confirmation was asked
        return;
    }
    QCOMPARE(asked, QStringLiteral("Starting download for ModBus Setting."));
    QCOMPARE(module->modbus(Item::ModbusBaud), chosen[0]);
    QCOMPARE(module->modbus(Item::ModbusFloat), chosen[4]);
    if (wire.startsWith(QLatin1String("I80")))
        QCOMPARE(module->modbus(Item::ModbusNode), address.toInt());
}

void TestModbusSettings::downloadOfOneChangedSetting_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("wire");
    const QString settings = "I81 D1 I83 D2 I84 D1 I86 D1";
    QTest::newRow("UT5") << "VQ7_UT5" << 0 << settings;
    QTest::newRow("UT8 without the address option") << "VQ7S_UT8" << 16 << settings;
    QTest::newRow("UT8 with the address option") << "VQ7S_UT8" << 48 << "I80 D17 " + settings;
}

// A module at 19200 baud while the program's array says 38400: changing only the parity and
// downloading writes the module's own baud rate, stop bits and floating type back unchanged.
void TestModbusSettings::downloadOfOneChangedSetting()
{
    QFETCH(QString, model);
    QFETCH(int, option);
    QFETCH(QString, wire);
    auto module = ConnectSimModule(model, option);
    module->setModbus(Item::ModbusNode, 17);
    holdSettings(*module, Positions{1, 0, 1, 1, 1});
    const bool ut8 = model == QLatin1String("VQ7S_UT8");
    Positions &array = ut8 ? G.ModbusSetUt8 : G.ModbusSet;
    array = Positions{2, 0, 1, 0, 0};

    ModalAnswerer answers;
    MsgRecorder boxes;
    openModbus(answers, [&](ModbusWindow &w) {
        module->clearTranscript();
        w.cboData(2)->setCurrentIndex(2); // EVEN
        AnswerConfirmation(answers);
        w.cmdDnload->click();
        w.cmdExit->click();
    });

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    QCOMPARE(Wire(*module), wire);
    QCOMPARE(held(*module), (Positions{1, 0, 2, 1, 1}));
    QCOMPARE(array, (Positions{1, 0, 2, 1, 1}));
}

void TestModbusSettings::failedWriteStopsAndCloses_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("wire");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<Positions>("stored"); // the array afterwards
    // The module held 19200, ODD, 1 bit, normal float; the choice is 38400, EVEN, 2 bits, swapped.
    const QString incomplete = "ModBus Settings: Download Incomplete";
    QTest::newRow("baud rate refused")
        << "VQ7_UT5"
        << "refuse:item=81,reply=invalid"
        << "I81 D2" << QStringList{"Parameter Write: invalid data D2\r\r\nat item 81", incomplete}
        << Positions{1, 0, 1, 0, 0};
    QTest::newRow("stop bits not answered")
        << "VQ7_UT5"
        << "silence:item=84"
        << "I81 D2 I83 D2 I84 D1" << QStringList{"Send/Receive: Timeout", incomplete}
        << Positions{2, 0, 2, 0, 0};
    QTest::newRow("UT8: parity refused")
        << "VQ7S_UT8"
        << "refuse:item=83"
        << "I81 D2 I83 D2"
        << QStringList{"Parameter Write: invalid data D2\r\r\nat item 83", incomplete}
        << Positions{2, 0, 1, 0, 0};
    QTest::newRow("UT8: floating type not answered")
        << "VQ7S_UT8"
        << "silence:item=86"
        << "I81 D2 I83 D2 I84 D1 I86 D1" << QStringList{"Send/Receive: Timeout", incomplete}
        << Positions{2, 0, 2, 1, 0};
    // The module echoes another value than it was sent: the setting stays at what was read.
    QTest::newRow("parity echoed with another value")
        << "VQ7_UT5"
        << "wrong-echo:item=83"
        << "I81 D2 I83 D2" << QStringList{incomplete} << Positions{2, 0, 1, 0, 0};
    QTest::newRow("floating type echoed as text")
        << "VQ7_UT5"
        << "wrong-echo:item=86,text=one"
        << "I81 D2 I83 D2 I84 D1 I86 D1" << QStringList{incomplete} << Positions{2, 0, 2, 1, 0};
}

// The first write not echoed ends the download: later items are not written and the window
// closes. The array holds the module's settings, not the choices the module did not take.
void TestModbusSettings::failedWriteStopsAndCloses()
{
    QFETCH(QString, model);
    QFETCH(QString, fault);
    QFETCH(QString, wire);
    QFETCH(QStringList, told);
    QFETCH(Positions, stored);
    auto module = ConnectSimModule(model, 16);
    Forms::get<frmMain>().Timer1().setInterval(300); // a silent module is given up sooner
    holdSettings(*module, Positions{1, 0, 1, 0, 0});
    const bool ut8 = model == QLatin1String("VQ7S_UT8");

    ModalAnswerer answers;
    MsgRecorder boxes;
    openModbus(answers, [&](ModbusWindow &w) {
        module->clearTranscript();
        QVERIFY(module->addFault(fault));
        for (int i = 0; i < ModbusWindow::Lists; ++i)
            w.cboData(i)->setCurrentIndex(std::array{2, 0, 2, 1, 1}[std::size_t(i)]);
        AnswerConfirmation(answers);
        w.cmdDnload->click(); // closes the window on failure
    });

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(Wire(*module), wire);
    QCOMPARE(Told(boxes), told);
    QCOMPARE(boxes.boxes().last().icon, MsgIcon::Critical);
    QCOMPARE(ut8 ? G.ModbusSetUt8 : G.ModbusSet, stored);
    if (!fault.startsWith(QLatin1String("wrong-echo")))
        QCOMPARE(stored, held(*module));
    QVERIFY(!Forms::ifLoaded<frmModSet>() && !Forms::ifLoaded<frmModSetUt8>());
}

void TestModbusSettings::upload_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("baud"); // what the module holds
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<Positions>("stored"); // the settings array afterwards
    QTest::addColumn<bool>("open");
    const QStringList incomplete{"ModBus Setting: Upload Incomplete"};
    QTest::newRow("UT5") << "VQ7_UT5" << 1 << "" << QStringList{} << Positions{1, 0, 2, 1, 1}
                         << true;
    QTest::newRow("UT8 at 57600") << "VQ7S_UT8" << 3 << "" << QStringList{}
                                  << Positions{3, 0, 2, 1, 1} << true;
    QTest::newRow("57600 is no position of the UT5 list")
        << "VQ7_UT5" << 3 << "" << incomplete << Positions{2, 0, 1, 0, 0} << false;
    QTest::newRow("stop bits not answered")
        << "VQ7_UT5" << 1 << "silence:item=84" << QStringList{"Send/Receive: Timeout"} + incomplete
        << Positions{1, 0, 2, 0, 0} << false;
}

// Upload reads the four settings into the lists and the array; a value the list does not have,
// or a read that fails, ends it with "Upload Incomplete" and closes the window.
void TestModbusSettings::upload()
{
    QFETCH(QString, model);
    QFETCH(int, baud);
    QFETCH(QString, fault);
    QFETCH(QStringList, told);
    QFETCH(Positions, stored);
    QFETCH(bool, open);
    auto module = ConnectSimModule(model);
    Forms::get<frmMain>().Timer1().setInterval(300); // a silent module is given up sooner
    holdSettings(*module, Positions{2, 0, 1, 0, 0}); // what the opening reads

    Positions shown{};
    bool stillOpen = false;
    ModalAnswerer answers;
    MsgRecorder boxes;
    openModbus(answers, [&](ModbusWindow &w) {
        holdSettings(*module, Positions{int16_t(baud), 0, 2, 1, 1});
        if (!fault.isEmpty())
            QVERIFY(module->addFault(fault));
        module->clearTranscript();
        w.cmdUpload->click();
        stillOpen = w.isVisible();
        shown = selections(w);
        if (stillOpen)
            w.cmdExit->click();
    });

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(Told(boxes), told);
    QCOMPARE(stillOpen, open);
    QCOMPARE(model == QLatin1String("VQ7S_UT8") ? G.ModbusSetUt8 : G.ModbusSet, stored);
    if (open) {
        QCOMPARE(shown, stored);
        QCOMPARE(Wire(*module), QStringLiteral("I81 D I83 D I84 D I86 D"));
    }
}

void TestModbusSettings::restartAsksFirst_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("question"); // %1 the model name, %2 the serial number
    const QString english = "Restart the module %1, serial number %2? It leaves the Modbus line "
                            "until it has started again.";
    QTest::newRow("UT5") << "VQ7_UT5" << false << english;
    QTest::newRow("UT8") << "VQ7S_UT8" << false << english;
    QTest::newRow("UT5 in Japanese")
        << "VQ7_UT5" << true
        << QStringLiteral("モジュール %1 (シリアル番号 %2) を再起動しますか? 再起動が終わるまで "
                          "Modbus 回線から外れます。");
}

// System Restart first asks, naming the module by its model name and serial number; Cancel sends
// nothing and leaves the window as it was.
void TestModbusSettings::restartAsksFirst()
{
    QFETCH(QString, model);
    QFETCH(bool, japanese);
    QFETCH(QString, question);
    SetUiLanguage(japanese ? UiLanguage::Japanese : UiLanguage::English);
    auto module = ConnectSimModule(model);
    const QString serial = module->identityText(Item::SerialNumber);
    QVERIFY(!serial.isEmpty());

    QString asked;
    QList<bool> before, after;
    bool stillOpen = false;
    ModalAnswerer answers;
    MsgRecorder boxes;
    openModbus(answers, [&](ModbusWindow &w) {
        module->clearTranscript();
        before = controlStates(w);
        AnswerConfirmation(answers, false, &asked);
        w.cmdVQ7Res->click();
        after = controlStates(w);
        stillOpen = w.isVisible();
        w.cmdExit->click();
    });
    SetUiLanguage(UiLanguage::English);

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(answers.shown().size(), 2); // the window and the question
    QCOMPARE(asked, question.arg(model, serial));
    QCOMPARE(Wire(*module), QString());
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(stillOpen);
    QCOMPARE(after, before);
}

void TestModbusSettings::restart_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("download"); // Download enabled after the restart
    QTest::newRow("UT5") << "VQ7_UT5" << true;
    QTest::newRow("VQ2 model") << "VQ2_UT5" << false;
    QTest::newRow("VQ4 model") << "VQ4_UT5" << false;
    QTest::newRow("UT8") << "VQ7S_UT8" << true;
}

// The restart: group 99, the reset request sent without waiting for an answer, a pause of 2 s
// with every control disabled and other commands held back, then group 1 again; the module
// answers afterwards and the window stays open. The pause is timed where the module sees it, from
// the reset request to the next command: the exchanges around it take what the machine makes them
// take (several times as long under an emulator), which says nothing about the pause.
void TestModbusSettings::restart()
{
    QFETCH(QString, model);
    QFETCH(bool, download);
    auto module = ConnectSimModule(model);

    QList<bool> during, after;
    bool runningDuring = false, stillOpen = false;
    QElapsedTimer clock;
    clock.start();
    QList<qint64> arrivals; // when each command reached the module
    QObject::connect(module.get(), &SimModule::exchanged, module.get(),
                     [&](const SimExchange &) { arrivals << clock.elapsed(); });
    ModalAnswerer answers;
    MsgRecorder boxes;
    openModbus(answers, [&](ModbusWindow &w) {
        module->clearTranscript();
        arrivals.clear();
        QTimer::singleShot(1000, &w, [&] {
            during = controlStates(w);
            runningDuring = ModuleCommand::Running();
            w.cmdUpload_Click(); // held back: nothing goes out during the pause
        });
        AnswerConfirmation(answers);
        w.cmdVQ7Res->click();
        after = controlStates(w);
        stillOpen = w.isVisible();
        w.cmdExit->click();
    });

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    QCOMPARE(answers.shown().last(), QStringLiteral("frmDialog")); // asked first
    QCOMPARE(Wire(*module), QStringLiteral("G99 I90 DRESET G01"));
    QVERIFY(!module->transcript().at(2).answered);
    // The whole pause, and no wait for a reply to the request before it (a reply time-out more).
    QCOMPARE(arrivals.size(), 4);
    const qint64 pause = arrivals.at(3) - arrivals.at(2);
    QVERIFY2(pause >= 2000 && pause < 2000 + ReplyTimeoutMs, qPrintable(QString::number(pause)));
    QCOMPARE(during, QList<bool>(during.size(), false));
    QVERIFY(during.size() >= 9);
    QVERIFY(runningDuring);
    QVERIFY(stillOpen);
    const bool ut8 = model == QLatin1String("VQ7S_UT8");
    QList<bool> expected{true, true, true, true, true, true, download, true, true};
    if (ut8)
        expected << true; // the module takes an address (option 48)
    QCOMPARE(after, expected);
    QCOMPARE(module->group(), 1);
}

void TestModbusSettings::failedRestart_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("wire");
    QTest::addColumn<QStringList>("told");
    const QString incomplete = "ModBus Setting: System Reset Incomplete";
    const QString groupError = "Group Command Error: Out=G01\r\r\nIn =";
    QTest::newRow("no return to group 1")
        << "silence:cmd=G01"
        << "G99 I90 DRESET G01 G01 G01"
        << QStringList{"Send/Receive: Timeout", "Send/Receive: Timeout", "Send/Receive: Timeout",
                       groupError, incomplete};
    QTest::newRow("restart refused")
        << "refuse:cmd=DRESET" << "G99 I90 DRESET G01" << QStringList{incomplete};
    QTest::newRow("restart refused, invalid data")
        << "refuse:cmd=DRESET,reply=invalid" << "G99 I90 DRESET G01" << QStringList{incomplete};
    QTest::newRow("restart item not selected")
        << "silence:cmd=I90"
        << "G99 I90" << QStringList{"Send/Receive: Timeout", incomplete};
}

// A restart that fails shows "System Reset Incomplete" and closes the window; a request that
// never went out leaves no "no reply" mark for the next command.
void TestModbusSettings::failedRestart()
{
    QFETCH(QString, fault);
    QFETCH(QString, wire);
    QFETCH(QStringList, told);
    auto module = ConnectSimModule(QStringLiteral("VQ7_UT5"));
    Forms::get<frmMain>().Timer1().setInterval(300);

    ModalAnswerer answers;
    MsgRecorder boxes;
    openModbus(answers, [&](ModbusWindow &w) {
        module->clearTranscript();
        QVERIFY(module->addFault(fault));
        AnswerConfirmation(answers);
        w.cmdVQ7Res->click();
    });

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(Wire(*module), wire);
    QCOMPARE(Told(boxes), told);
    QVERIFY(!G.NoReplyNext);
    QVERIFY(!Forms::ifLoaded<frmModSet>());
}

void TestModbusSettings::exitKeepsSelections_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("byFrame"); // closed by the frame (Escape) instead of Exit
    QTest::newRow("UT5, Exit") << "VQ7_UT5" << false;
    QTest::newRow("UT8, Exit") << "VQ7S_UT8" << false;
    QTest::newRow("UT8, closed by the frame") << "VQ7S_UT8" << true;
}

// Exit stores the selections never downloaded into the window's own array, for the configuration
// file; the other array is left alone. The next opening shows the module's settings again, and
// the array takes them.
void TestModbusSettings::exitKeepsSelections()
{
    QFETCH(QString, model);
    QFETCH(bool, byFrame);
    auto module = ConnectSimModule(model);
    holdSettings(*module, Positions{1, 0, 1, 0, 0});
    const bool ut8 = model == QLatin1String("VQ7S_UT8");
    const Positions chosen{int16_t(ut8 ? 3 : 0), 0, 0, 1, 1};
    const Positions other = ut8 ? G.ModbusSet : G.ModbusSetUt8;

    Positions afterExit{}, reopened{};
    ModalAnswerer answers;
    MsgRecorder boxes;
    openModbus(answers, [&](ModbusWindow &w) {
        for (int i = 0; i < ModbusWindow::Lists; ++i)
            w.cboData(i)->setCurrentIndex(chosen[std::size_t(i)]);
        if (byFrame)
            w.reject();
        else
            w.cmdExit->click();
    });
    afterExit = ut8 ? G.ModbusSetUt8 : G.ModbusSet;
    openModbus(answers, [&](ModbusWindow &w) {
        reopened = selections(w);
        w.cmdExit->click();
    });

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(afterExit, chosen);
    QCOMPARE(ut8 ? G.ModbusSet : G.ModbusSetUt8, other);
    QCOMPARE(reopened, (Positions{1, 0, 1, 0, 0}));
    QCOMPARE(ut8 ? G.ModbusSetUt8 : G.ModbusSet, (Positions{1, 0, 1, 0, 0}));
    QVERIFY(boxes.boxes().isEmpty());
    QCOMPARE(Wire(*module), OpeningReads + QLatin1Char(' ') + OpeningReads); // nothing written
}

// A position from a file that the list does not have selects nothing; Download is refused,
// naming the setting, until the user picks one; Exit leaves that position as it was. The bit
// length is such a setting still when a module is connected, as the module is never asked for it.
void TestModbusSettings::positionOutsideItsList()
{
    auto module = ConnectSimModule(QStringLiteral("VQ7_UT5"));
    holdSettings(*module, Positions{2, 0, 1, 0, 0});
    G.ModbusSet = Positions{2, 5, 1, 0, 0};

    int shownBitLength = 0;
    QString wireAfterRefusal, wireAfterPick;
    QStringList toldAfterRefusal;
    ModalAnswerer answers;
    MsgRecorder boxes;
    openModbus(answers, [&](ModbusWindow &w) {
        shownBitLength = w.cboData(1)->currentIndex();
        module->clearTranscript();
        w.cmdDnload->click();
        wireAfterRefusal = Wire(*module);
        toldAfterRefusal = Told(boxes);
        w.cmdExit->click();
    });
    const Positions afterExit = G.ModbusSet;
    openModbus(answers, [&](ModbusWindow &w) {
        module->clearTranscript();
        w.cboData(1)->setCurrentIndex(0);
        w.cboData(2)->setCurrentIndex(2);
        AnswerConfirmation(answers);
        w.cmdDnload->click();
        wireAfterPick = Wire(*module);
        w.cmdExit->click();
    });

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(shownBitLength, -1);
    QCOMPARE(toldAfterRefusal,
             QStringList{
                 "Modbus Setting Data Check: Choose a value for Bit Length before downloading."});
    QCOMPARE(wireAfterRefusal, QString());
    QCOMPARE(afterExit, (Positions{2, 5, 1, 0, 0}));
    QCOMPARE(wireAfterPick, QStringLiteral("I81 D2 I83 D2 I84 D0 I86 D0"));
    QCOMPARE(G.ModbusSet, (Positions{2, 0, 2, 0, 0}));
}

// Typing into the address entry: a character CheckPositive refuses is told once and taken out.
void TestModbusSettings::addressEntryKeepsDigitsOnly()
{
    ConnectSimModule(QStringLiteral("VQ7S_UT8"), 48);
    QString text;
    ModalAnswerer answers;
    MsgRecorder boxes;
    openModbus(answers, [&](ModbusWindow &w) {
        QLineEdit *entry = static_cast<frmModSetUt8 &>(w).txtAddress;
        entry->clear();
        QTest::keyClicks(entry, QStringLiteral("2-4"));
        text = entry->text();
        w.cmdExit->click();
    });
    QCOMPARE(text, QStringLiteral("24"));
    QCOMPARE(Told(boxes), QStringList{"TARVIK: Please enter positive number."});
}

// The cable pulled while the window is open: the loss is told once, and the window's Upload,
// Download and restart are disabled; nothing reaches the module, whose device is back at once,
// without a Connect (the window cannot open the link again by itself).
void TestModbusSettings::commandAfterALostLinkWaitsForConnect()
{
    auto module = ConnectSimModule(QStringLiteral("VQ7_UT5"));
    module->setModbus(Item::ModbusParity, 0);
    bool linkUpAfterLoss = true;
    QList<bool> enabledAfterLoss;
    ModalAnswerer answers;
    MsgRecorder boxes;
    openModbus(answers, [&](ModbusWindow &w) {
        module->dropConnection();
        QTRY_VERIFY(boxes.count() == 1);
        linkUpAfterLoss = G.LinkUp;
        module->setModbus(Item::ModbusParity, 2);
        module->clearTranscript();
        for (QPushButton *button : {w.cmdUpload, w.cmdDnload, w.cmdVQ7Res}) {
            enabledAfterLoss << button->isEnabled();
            button->click();
        }
        w.cmdExit->click();
    });
    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QVERIFY(!linkUpAfterLoss);
    QCOMPARE(enabledAfterLoss, (QList<bool>{false, false, false}));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.boxes()[0].prompt.startsWith(
        QStringLiteral("The connection to the module was lost")));
    QCOMPARE(Wire(*module), QString());
    QVERIFY(!G.LinkUp);
}

QTEST_MAIN(TestModbusSettings)
#include "tst_modbussettings.moc"
