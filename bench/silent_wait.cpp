// How much processor time the link's reply wait burns, on whatever event dispatcher the platform
// has (this one runs on Windows too, where the wait sleeps differently).
//
// Two runs through the link's real wait, against a module in memory:
//   answering: every command is answered after a delay (the wait wakes on the reply's arrival);
//   silent:    nothing answers, every exchange waits out the reply time-out.
// Prints wall time and the program's own processor time as a share of one core for each. While a
// module is silent the wait must cost next to nothing: the target is under 1 %.
//
//   tarvik-bench-silent [answered-exchanges] [reply-delay-ms] [silent-exchanges]

#include "app/Wiring.h"
#include "base/MsgBox.h"
#include "bench/BenchSupport.h"
#include "link/Communication.h"
#include "link/MemorySerialPort.h"
#include "link/TxtBus.h"
#include "model/Globals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

namespace {

struct Run
{
    int exchanges = 0;
    int answered = 0;
    double seconds = 0;
    double cpu = 0;
};

Run exchange(MemorySerialPort &port, int exchanges)
{
    Run run;
    run.exchanges = exchanges;
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = CpuSeconds();
    for (int i = 0; i < exchanges; ++i) {
        G.TimeoutFlag = false;
        QString reply = SendReceive(QStringLiteral("D01\r"));
        if (ReplyCheck(reply))
            ++run.answered;
        (void)port.input();
    }
    run.cpu = CpuSeconds() - cpuBefore;
    run.seconds = double(wall.nsecsElapsed()) / 1e9;
    return run;
}

void print(const char *name, const Run &run)
{
    std::printf("%-10s %4d exchanges (%d answered), %.3f s wall, %.2f ms each, %.3f s processor, "
                "%.2f %% of one core\n",
                name, run.exchanges, run.answered, run.seconds,
                run.seconds * 1000.0 / run.exchanges, run.cpu, 100.0 * run.cpu / run.seconds);
}

} // namespace

int main(int argc, char **argv)
{
    const int answering = argc > 1 ? std::atoi(argv[1]) : 200;
    const int delayMs = argc > 2 ? std::atoi(argv[2]) : 20;
    const int silent = argc > 3 ? std::atoi(argv[3]) : 3;

    QCoreApplication app(argc, argv);
    InstallProgramWiring();
    InitData();
    MemorySerialPort *memory = nullptr;
    SetSerialPortFactory([&memory] {
        auto port = std::make_unique<MemorySerialPort>();
        memory = port.get();
        return port;
    });
    CommHost host;
    G.CommForm = &host;
    SerialPort &port = host.MSComm1();
    port.setSettings(LineSettingsText);
    port.setCommPort(1);
    port.open();
    G.LinkUp = true;
    int boxes = 0; // each silent exchange tells its time-out
    SetMsgBoxHook([&boxes](const MsgRecord &) { ++boxes; });

    memory->setReplyDelay(delayMs);
    memory->setResponder([](const QByteArray &) { return QList<QByteArray>{"D+0025.000\r"}; });
    const Run answered = exchange(*memory, answering);
    memory->setResponder({});
    const Run quiet = exchange(*memory, silent);

    std::printf("reply after %d ms; a silent module's exchange waits %d ms\n", delayMs,
                ReplyTimeoutMs);
    print("answering", answered);
    print("silent", quiet);
    std::printf("target: under 1 %% of one core while the module is silent\n");
    return answered.answered == answering && quiet.answered == 0 && boxes == silent ? 0 : 1;
}
