#pragma once

// tarvik-sim started as a program for one test, on a pseudo-terminal or (--tcp) a network address;
// ended with SIGTERM when the test is done (killed on Windows). The test target defines
// TARVIK_SIM_PROGRAM as the built simulator's path.

#include <QProcess>
#include <QString>
#include <QStringList>

class SimProgram
{
public:
    SimProgram() = default;
    SimProgram(const SimProgram &) = delete;
    SimProgram &operator=(const SimProgram &) = delete;
    ~SimProgram() { stop(); }

    // Starts it and waits for the device it prints on its first line.
    bool start(const QStringList &arguments)
    {
        process.start(QStringLiteral(TARVIK_SIM_PROGRAM), arguments);
        if (!process.waitForStarted(5000))
            return false;
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(5000))
                return false;
        }
        device = QString::fromLocal8Bit(process.readLine()).trimmed();
        return !device.isEmpty();
    }

    // SIGTERM, then the exit code (-1 if it did not end in time or crashed). On Windows killed at
    // once, as terminate() there only asks a window to close and the simulator has none.
    int stop()
    {
        if (process.state() == QProcess::NotRunning)
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
#ifdef Q_OS_WIN
        process.kill();
        process.waitForFinished(5000);
        return -1;
#endif
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QProcess process;
    QString device;
};
