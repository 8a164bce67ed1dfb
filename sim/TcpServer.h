#pragma once

// A simulated module behind a serial device server in raw TCP mode: one client at a time, the
// bytes of its connection are the serial line. Once a client has sent something the server stops
// listening, so a second client is refused as by a device server that takes one; once the client
// has gone a new one may connect. A client that has sent nothing yet gives way to the next one: a
// program checks whether the server answers with a connection it closes at once, and its real
// connection may come in before the server has seen the first one go. A drop fault closes the connection; the server listens again after
// a moment. Qt Network only, so that it builds wherever the simulator does.

#include "link/TcpAddress.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

class SimLine;
class SimModule;

class SimTcpServer : public QObject
{
    Q_OBJECT
public:
    explicit SimTcpServer(SimModule &module, QObject *parent = nullptr);
    ~SimTcpServer() override;

    // Listens at the address (port 0: one the system chooses); false with *error set.
    bool listen(const TcpAddress &address, QString *error = nullptr);
    void close();
    // "tcp://host:port" as a client names it, with the port really listened on.
    QString address() const;

    bool clientPresent() const { return m_client != nullptr; }

    // How long the server stays deaf after a drop (default 500 ms).
    void setRedialMs(int ms) { m_redialMs = ms; }

signals:
    void clientChanged(bool present);

private:
    bool listenAgain(QString *error = nullptr);
    void onNewConnection();
    void onClientGone();
    void onDeliver(const QByteArray &bytes);
    void onDropped();

    SimLine *m_line;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    bool m_clientTalked = false; // the client has sent something: the line is taken
    TcpAddress m_address;
    int m_redialMs = 500;
    bool m_stopped = true;
};
