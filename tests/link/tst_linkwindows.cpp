// The link below the windows: what it has to tell them goes through the slots the wiring sets,
// at the moment the program has always told it, and never by making a window of its own.

#include "app/frmMain.h"
#include "base/Forms.h"
#include "link/LinkWindows.h"
#include "link/ModuleCommand.h"
#include "tests/support/LinkFixture.h"

#include <QTest>

namespace {

const QByteArray EnterItem = "Denter item\r";

// Every call of a slot, in order, with what it said.
struct Calls
{
    QStringList seen;
    bool choice = false;
    int portChosen = 1;

    void install()
    {
        LinkWindows windows;
        windows.notice = [this](const QString &text) { seen << QStringLiteral("notice: ") + text; };
        windows.choosePort = [this] {
            seen << QStringLiteral("choose port");
            if (choice)
                G.PortNumber = int16_t(portChosen);
            return choice;
        };
        windows.commandsIdle = [this] { seen << QStringLiteral("commands idle"); };
        windows.linkLost = [this] {
            seen << QStringLiteral("link lost, command running: %1")
                        .arg(ModuleCommand::Running() ? "yes" : "no");
        };
        SetLinkWindows(std::move(windows));
    }
};

} // namespace

class TestLinkWindows : public QObject
{
    Q_OBJECT
private slots:
    void init() { ResetProgramState(); }
    void cleanup() { Forms::unloadAll(); }

    void heldBackCommandIsANotice();
    void portChoice_data();
    void portChoice();
    void lostPortIsToldOnceTheCommandHasEnded();
    void emptySlotsDoNothing();
};

void TestLinkWindows::heldBackCommandIsANotice()
{
    LinkFixture link;
    Calls calls;
    calls.install();
    {
        ModuleCommand first;
        QVERIFY(bool(first));
        ModuleCommand second;
        QVERIFY(!second);
    }
    QCOMPARE(calls.seen, QStringList{QStringLiteral("notice: ") + ModuleCommand::BusyText()});
    QVERIFY(!Forms::ifLoaded<frmMain>());
}

void TestLinkWindows::portChoice_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("a port chosen") << true << QStringList{"choose port"} << QStringList{}
                                   << QByteArray("G01\r");
    QTest::newRow("none chosen") << false << QStringList{"choose port", "commands idle"}
                                 << QStringList{"No communication port was chosen."}
                                 << QByteArray();
}

// The port the windows choose is the one opened; when they choose none, the link tells why and
// puts the commands back to idle, once.
void TestLinkWindows::portChoice()
{
    QFETCH(bool, chosen);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, boxes);
    QFETCH(QByteArray, written);
    LinkFixture link;
    link.replyInOrder({EnterItem});
    Calls told;
    told.choice = chosen;
    told.portChosen = 2;
    told.install();
    MsgRecorder recorder;
    CommOpen();
    QCOMPARE(G.LinkUp, chosen);
    QCOMPARE(told.seen, calls);
    QCOMPARE(recorder.prompts(), boxes);
    QCOMPARE(link.port->writtenJoined(), written);
    if (chosen)
        QCOMPARE(link.port->openedCommPort(), 2);
    QVERIFY(!Forms::ifLoaded<frmMain>());
}

// A port lost in the middle of a command: one box says so, the command ends without more boxes,
// and only then do the windows hear of it; afterwards boxes are shown again.
void TestLinkWindows::lostPortIsToldOnceTheCommandHasEnded()
{
    LinkFixture link(200);
    link.openPort(1);
    G.LinkUp = true;
    Calls calls;
    calls.install();
    MsgRecorder boxes;
    {
        ModuleCommand command;
        QVERIFY(bool(command));
        QTimer::singleShot(20, link.port,
                           [&link] { link.port->drop(QStringLiteral("unplugged")); });
        QCOMPARE(SendReceive(QStringLiteral("G01\r")), QString());
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.prompts().first().contains(QStringLiteral("unplugged")),
                 qPrintable(boxes.prompts().first()));
        QVERIFY(calls.seen.isEmpty());
        MsgBox(QStringLiteral("what the ended command would still say"));
        QCOMPARE(boxes.count(), 1);
    }
    QCOMPARE(calls.seen, QStringList{"link lost, command running: no"});
    MsgBox(QStringLiteral("the next command's box"));
    QCOMPARE(boxes.count(), 2);
}

// A link without windows (nothing wired) works and says nothing upwards.
void TestLinkWindows::emptySlotsDoNothing()
{
    LinkFixture link;
    SetLinkWindows({});
    MsgRecorder boxes;
    CommOpen();
    QVERIFY(!G.LinkUp);
    QCOMPARE(boxes.prompts(), QStringList{"No communication port was chosen."});
    {
        ModuleCommand first;
        ModuleCommand second;
        QVERIFY(!second);
    }
    QVERIFY(!Forms::ifLoaded<frmMain>());
}

QTEST_MAIN(TestLinkWindows)
#include "tst_linkwindows.moc"
