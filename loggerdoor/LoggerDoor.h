// The loggers' door: fldigi's XML-RPC control interface, served over HTTP on the loopback
// address (port 7362, path /RPC2), so that a logger that drives fldigi (TLF, CQRLOG, Xlog,
// Not1MM) drives this station unchanged. It translates; what it reads and changes is the
// station's, through DoorStation, on the thread that runs the door (the UI thread).
//
// HTTP: POST /RPC2 with a body of at most MaxBodyBytes; several requests may follow on one
// connection. A request whose headers or body exceed the bounds, or that is not complete
// within RequestTimeoutMs of its first byte, ends its connection and nothing else. The XML-RPC
// encoding and its faults (unknown method, wrong argument types, malformed XML) are xmlrpc-c's.
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class QTcpServer;
class QTcpSocket;

namespace loggerdoor {

// What the door reads and changes. Strings are UTF-8; the windows' texts (received, transmit)
// are Latin-1 bytes, as the windows hold them.
class DoorStation {
public:
    virtual ~DoorStation() = default;
    virtual std::string call() const = 0; // STATION
    virtual void setCall(const std::string &call) = 0;
    virtual std::string name() const = 0; // NAME
    virtual void setName(const std::string &name) = 0;

    // The receive and the transmit window's texts, each line ended by LF: their lengths in
    // characters, and `count` characters from `from` (fewer at the end, none past it).
    virtual std::size_t receivedLength() const = 0;
    virtual std::string received(std::size_t from, std::size_t count) const = 0;
    virtual void clearReceived() = 0;
    virtual std::size_t transmitLength() const = 0;
    virtual std::string transmitted(std::size_t from, std::size_t count) const = 0;
    // Into the transmit window and on to the engine, as typed text goes.
    virtual void addTransmit(const std::string &text) = 0;
    virtual void clearTransmit() = 0; // the window and what the engine has not sent yet

    // Whether the engine says it is transmitting (its PTT events, not a button's state).
    virtual bool transmitting() const = 0;
    // False when no engine runs to be told.
    virtual bool transmit() = 0;            // as "TX"
    virtual bool receiveAfterSending() = 0; // back to receive once all given is sent
    virtual bool stopNow() = 0;             // as "Stop": back to receive now, the rest dropped

    // The audio frequency midway between mark and space as the engine last said it listens,
    // in Hz; none while no engine runs or before it has said.
    virtual std::optional<int> carrierHz() const = 0;
    // Retunes as a click on the spectrum at that mark would; false when no engine runs.
    virtual bool setCarrierHz(int hz) = 0;

    // The radio as the host reports it now; none when the host has not read it or has ended.
    virtual std::optional<double> dialHz() const = 0;
    virtual std::optional<std::string> radioMode() const = 0;
};

class LoggerDoor : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 7362;
    static constexpr int MaxBodyBytes = 1024 * 1024;
    static constexpr int MaxHeaderBytes = 16 * 1024;
    static constexpr int RequestTimeoutMs = 5000;
    static constexpr const char *Version = "1.0";

    explicit LoggerDoor(DoorStation &station, QObject *parent = nullptr);
    ~LoggerDoor() override;

    // Listens on 127.0.0.1 at port (0: any free one); false with error() when it cannot.
    bool open(quint16 port = DefaultPort);
    void close();
    bool isOpen() const;
    quint16 port() const;
    QString error() const { return error_; }
    // How long a request may take to arrive whole (the tests shorten it).
    void setRequestTimeout(int ms) { requestTimeoutMs_ = ms; }

    // The XML-RPC response to one call's XML, as the door sends it (for the tests and fuzzers).
    std::string respond(const std::string &callXml);

private:
    class Methods;
    class Connection;
    void accept();
    void readFrom(Connection &connection);

    DoorStation &station_;
    std::unique_ptr<Methods> methods_;
    QTcpServer *server_ = nullptr;
    QString error_;
    int requestTimeoutMs_ = RequestTimeoutMs;
};

} // namespace loggerdoor
