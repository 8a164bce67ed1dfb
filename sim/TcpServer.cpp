#include "sim/TcpServer.h"

#include "sim/SimLine.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

SimTcpServer::SimTcpServer(SimModule &module, QObject *parent)
    : QObject(parent), m_line(new SimLine(module, this))
{
    connect(&m_server, &QTcpServer::newConnection, this, &SimTcpServer::onNewConnection);
    connect(m_line, &SimLine::deliver, this, &SimTcpServer::onDeliver);
    connect(m_line, &SimLine::dropped, this, &SimTcpServer::onDropped);
}

SimTcpServer::~SimTcpServer()
{
    close();
}

bool SimTcpServer::listen(const TcpAddress &address, QString *error)
{
    m_address = address;
    m_stopped = false;
    if (!listenAgain(error))
        return false;
    // The next listen, after a client or a drop, takes the same port.
    m_address.port = m_server.serverPort();
    return true;
}

bool SimTcpServer::listenAgain(QString *error)
{
    if (m_server.isListening())
        return true;
    QHostAddress host;
    if (m_address.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        host = QHostAddress(QHostAddress::LocalHost);
    else if (!host.setAddress(m_address.host)) {
        if (error)
            *error = QStringLiteral("cannot listen at %1: give an IP address (or localhost)")
                         .arg(m_address.hostPort());
        return false;
    }
    if (!m_server.listen(host, m_address.port)) {
        if (error)
            *error = QStringLiteral("cannot listen at %1: %2")
                         .arg(m_address.hostPort(), m_server.errorString());
        return false;
    }
    return true;
}

void SimTcpServer::close()
{
    m_stopped = true;
    m_server.close();
    if (m_client) {
        m_client->abort();
        m_client->deleteLater();
        m_client = nullptr;
    }
    m_line->reset();
}

QString SimTcpServer::address() const
{
    return m_address.text();
}

void SimTcpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_client && m_clientTalked) {
            // Came in before the server stopped listening: one client at a time.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_client) {
            // The client has said nothing yet: a check whether the server answers (a program
            // asks that before it connects for real), or a client that went away unseen. The
            // newcomer takes the line.
            QTcpSocket *previous = m_client;
            m_client = nullptr;
            previous->abort();
            previous->deleteLater();
            m_line->reset();
        }
        m_client = socket;
        m_clientTalked = false;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket != m_client)
                return;
            if (!m_clientTalked) {
                // Busy from now on: others are refused, as by a server that takes one client.
                m_clientTalked = true;
                m_server.close();
            }
            m_line->receive(socket->readAll());
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (socket == m_client)
                onClientGone();
        });
        emit clientChanged(true);
    }
}

void SimTcpServer::onClientGone()
{
    // Whatever was on its way is lost with the connection.
    m_line->reset();
    m_client->deleteLater();
    m_client = nullptr;
    emit clientChanged(false);
    if (!m_stopped) {
        QString error;
        if (!listenAgain(&error))
            qWarning("%s", qPrintable(error));
    }
}

void SimTcpServer::onDeliver(const QByteArray &bytes)
{
    if (m_client && m_client->state() == QAbstractSocket::ConnectedState) {
        m_client->write(bytes);
        m_client->flush();
    }
}

void SimTcpServer::onDropped()
{
    // The line hangs up: the connection is reset and nobody is answered for a moment.
    m_line->reset();
    if (m_client) {
        QTcpSocket *client = m_client;
        m_client = nullptr;
        client->abort();
        client->deleteLater();
        emit clientChanged(false);
    }
    QTimer::singleShot(m_redialMs, this, [this] {
        if (m_stopped || m_client)
            return;
        QString error;
        if (!listenAgain(&error))
            qWarning("%s", qPrintable(error));
    });
}
