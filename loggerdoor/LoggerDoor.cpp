#include "LoggerDoor.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>
#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/registry.hpp>

namespace loggerdoor {

namespace {

using Execute = std::function<void(const xmlrpc_c::paramList &, xmlrpc_c::value *)>;

// One method of the registry, its work a function.
class FunctionMethod : public xmlrpc_c::method {
public:
    FunctionMethod(std::string signature, std::string help, Execute execute)
        : execute_(std::move(execute))
    {
        _signature = std::move(signature);
        _help = std::move(help);
    }
    void execute(const xmlrpc_c::paramList &parameters, xmlrpc_c::value *result) override
    {
        execute_(parameters, result);
    }

private:
    Execute execute_;
};

xmlrpc_c::value bytes(const std::string &text)
{
    return xmlrpc_c::value_bytestring(std::vector<unsigned char>(text.begin(), text.end()));
}

[[noreturn]] void refuse(const std::string &why)
{
    throw xmlrpc_c::fault(why, xmlrpc_c::fault::CODE_UNSPECIFIED);
}

constexpr const char *NoEngine = "no engine is running: press START";
constexpr const char *ReadThroughHost =
    "the radio is read through the radio host, not set from here: tune it with the logger's "
    "own rig control";

// What a window holds beyond what a caller has already had; a window cleared since starts
// the count again.
std::string since(std::size_t length, std::size_t &had,
                  const std::function<std::string(std::size_t, std::size_t)> &text)
{
    if (had > length)
        had = 0;
    const std::size_t from = had;
    had = length;
    return text(from, length - from);
}

} // namespace

// The methods, by fldigi's names, argument types and results.
class LoggerDoor::Methods {
public:
    explicit Methods(DoorStation &station) : station_(station)
    {
        add("fldigi.name", "s:n", "the program's name",
            [](auto &, auto *r) { *r = xmlrpc_c::value_string("TOLM FSK"); });
        add("fldigi.version", "s:n", "the program's version",
            [](auto &, auto *r) { *r = xmlrpc_c::value_string(Version); });
        add("fldigi.name_version", "s:n", "the program's name and version", [](auto &, auto *r) {
            *r = xmlrpc_c::value_string(std::string("TOLM FSK ") + Version);
        });
        add("fldigi.list", "A:n", "the methods: name, signature and help of each",
            [this](auto &, auto *r) { *r = list(); });

        add("modem.get_name", "s:n", "the modem's name",
            [](auto &, auto *r) { *r = xmlrpc_c::value_string("RTTY"); });
        add("modem.get_names", "A:n", "the modems' names",
            [](auto &, auto *r) { *r = xmlrpc_c::value_array({xmlrpc_c::value_string("RTTY")}); });
        add("modem.get_carrier", "i:n", "the audio frequency midway between mark and space, Hz",
            [this](auto &, auto *r) { *r = xmlrpc_c::value_int(carrier()); });
        add("modem.set_carrier", "i:i",
            "retunes to the audio frequency midway between mark and space, as a click on the "
            "spectrum does; returns the one before",
            [this](auto &p, auto *r) {
                const int hz = p.getInt(0);
                p.verifyEnd(1);
                const int before = carrier();
                if (!station_.setCarrierHz(hz))
                    refuse(NoEngine);
                *r = xmlrpc_c::value_int(before);
            });

        add("main.get_trx_state", "s:n", "RX or TX, as the engine keys the radio",
            [this](auto &, auto *r) {
                *r = xmlrpc_c::value_string(station_.transmitting() ? "TX" : "RX");
            });
        add("main.tx", "n:n", "transmits, as TX does", [this](auto &, auto *r) {
            obey(station_.transmit());
            // A return to receive asked for before the transmission began.
            if (receiveAfterSending_)
                obey(station_.receiveAfterSending());
            receiveAfterSending_ = false;
            *r = xmlrpc_c::value_nil();
        });
        for (const char *stop : {"main.rx", "main.abort"})
            add(stop, "n:n", "back to receive now, as Stop does: what is not sent is dropped",
                [this](auto &, auto *r) {
                    receiveAfterSending_ = false;
                    obey(station_.stopNow());
                    *r = xmlrpc_c::value_nil();
                });
        add("main.get_frequency", "d:n", "the radio's dial frequency in Hz, as the host reads it",
            [this](auto &, auto *r) {
                const std::optional<double> hz = station_.dialHz();
                if (!hz)
                    refuse("the radio's frequency is not known: the radio host has not read it");
                *r = xmlrpc_c::value_double(*hz);
            });
        for (const char *mode : {"main.get_mode", "rig.get_mode"})
            add(mode, "s:n", "the radio's mode, as the host reads it", [this](auto &, auto *r) {
                const std::optional<std::string> mode = station_.radioMode();
                if (!mode)
                    refuse("the radio's mode is not known: the radio host has not read it");
                *r = xmlrpc_c::value_string(*mode);
            });
        add("rig.get_bandwidth", "s:n", "not read: the host does not read the radio's bandwidth",
            [](auto &, auto *) { refuse("the radio host does not read the radio's bandwidth"); });
        for (const auto &[setter, signature] :
             std::initializer_list<std::pair<const char *, const char *>>{
                 {"main.set_frequency", "d:d"},
                 {"main.inc_frequency", "d:d"},
                 {"rig.set_frequency", "d:d"},
                 {"rig.set_mode", "n:s"},
                 {"rig.set_bandwidth", "n:s"}})
            add(setter, signature, "refused: the radio is read through the radio host",
                [](auto &, auto *) { refuse(ReadThroughHost); });

        add("text.get_rx_length", "i:n", "the length of the received text",
            [this](auto &, auto *r) { *r = xmlrpc_c::value_int(int(station_.receivedLength())); });
        add("text.get_rx", "6:ii", "the received text from an offset, as many characters as asked",
            [this](auto &p, auto *r) {
                const int start = p.getInt(0, 0);
                const int length = p.getInt(1, 0);
                p.verifyEnd(2);
                *r = bytes(station_.received(std::size_t(start), std::size_t(length)));
            });
        add("rx.get_data", "6:n", "the text received since the last call", [this](auto &, auto *r) {
            *r = bytes(since(station_.receivedLength(), rxHad_,
                             [this](auto from, auto n) { return station_.received(from, n); }));
        });
        add("tx.get_data", "6:n", "the text the transmit window got since the last call",
            [this](auto &, auto *r) {
                *r = bytes(since(station_.transmitLength(), txHad_, [this](auto from, auto n) {
                    return station_.transmitted(from, n);
                }));
            });
        add("text.add_tx", "n:s",
            "text to send, as typed into the transmit window; ^r returns to receive once all "
            "before it is sent",
            [this](auto &p, auto *r) {
                addTransmit(p.getString(0));
                p.verifyEnd(1);
                *r = xmlrpc_c::value_nil();
            });
        add("text.clear_tx", "n:n", "clears the transmit window and what is not sent yet",
            [this](auto &, auto *r) {
                receiveAfterSending_ = false;
                station_.clearTransmit();
                *r = xmlrpc_c::value_nil();
            });
        add("text.clear_rx", "n:n", "clears the receive window", [this](auto &, auto *r) {
            station_.clearReceived();
            *r = xmlrpc_c::value_nil();
        });

        addField(
            "call", "the STATION field", [this] { return station_.call(); },
            [this](const std::string &v) { station_.setCall(v); });
        addField(
            "name", "the NAME field", [this] { return station_.name(); },
            [this](const std::string &v) { station_.setName(v); });
        addField(
            "exchange", "the contest exchange, kept for the session", [this] { return exchange_; },
            [this](const std::string &v) { exchange_ = v; });
        addField(
            "serial_number", "the serial number, kept for the session", [this] { return serial_; },
            [this](const std::string &v) { serial_ = v; });
        add("log.get_frequency", "s:n",
            "the radio's dial frequency in kHz as the host reads it; empty when not read",
            [this](auto &, auto *r) {
                const std::optional<double> hz = station_.dialHz();
                char kHz[32] = "";
                if (hz)
                    std::snprintf(kHz, sizeof kHz, "%.3f", *hz / 1000.0);
                *r = xmlrpc_c::value_string(kHz);
            });
        add("log.clear", "n:n", "clears STATION, NAME and the exchange", [this](auto &, auto *r) {
            station_.setCall({});
            station_.setName({});
            exchange_.clear();
            *r = xmlrpc_c::value_nil();
        });
    }

    std::string respond(const std::string &call)
    {
        std::string response;
        registry_.processCall(call, &response);
        return response;
    }

private:
    void add(const std::string &name, const std::string &signature, const std::string &help,
             Execute execute)
    {
        registry_.addMethod(name,
                            xmlrpc_c::methodPtr(new FunctionMethod(signature, help, execute)));
        listed_.push_back({name, signature, help});
    }

    // log.get_<field> and log.set_<field>, for a text field.
    void addField(const std::string &field, const std::string &what,
                  std::function<std::string()> get, std::function<void(const std::string &)> set)
    {
        add("log.get_" + field, "s:n", what,
            [get](auto &, auto *r) { *r = xmlrpc_c::value_string(get()); });
        add("log.set_" + field, "n:s", "sets " + what, [set](auto &p, auto *r) {
            const std::string text = p.getString(0);
            p.verifyEnd(1);
            set(text);
            *r = xmlrpc_c::value_nil();
        });
    }

    int carrier() const
    {
        const std::optional<int> hz = station_.carrierHz();
        if (!hz)
            refuse(NoEngine);
        return *hz;
    }

    static void obey(bool told)
    {
        if (!told)
            refuse(NoEngine);
    }

    // Each ^r ends a part: once what is before it has been sent, back to receive. Before a
    // transmission has begun the engine has nothing to end, so main.tx asks for it then.
    void addTransmit(const std::string &text)
    {
        static const std::string Receive = "^r";
        std::size_t from = 0;
        for (;;) {
            const std::size_t mark = text.find(Receive, from);
            const std::string part = text.substr(from, mark - from);
            if (!part.empty())
                station_.addTransmit(part);
            if (mark == std::string::npos)
                return;
            receiveAfterSending_ = true;
            if (station_.transmitting())
                station_.receiveAfterSending();
            from = mark + Receive.size();
        }
    }

    xmlrpc_c::value list() const
    {
        std::vector<xmlrpc_c::value> entries;
        for (const auto &[name, signature, help] : listed_)
            entries.push_back(
                xmlrpc_c::value_struct({{"name", xmlrpc_c::value_string(name)},
                                        {"signature", xmlrpc_c::value_string(signature)},
                                        {"help", xmlrpc_c::value_string(help)}}));
        return xmlrpc_c::value_array(entries);
    }

    struct Listed {
        std::string name, signature, help;
    };
    DoorStation &station_;
    xmlrpc_c::registry registry_;
    std::vector<Listed> listed_;
    std::size_t rxHad_ = 0, txHad_ = 0; // what rx.get_data and tx.get_data have handed out
    std::string exchange_, serial_;
    bool receiveAfterSending_ = false; // a ^r given and not yet carried out by main.tx
};

LoggerDoor::LoggerDoor(DoorStation &station, QObject *parent)
    : QObject(parent), station_(station), methods_(std::make_unique<Methods>(station))
{
}

LoggerDoor::~LoggerDoor() = default;

bool LoggerDoor::open(quint16 port)
{
    close();
    server_ = new QTcpServer(this);
    if (!server_->listen(QHostAddress::LocalHost, port)) {
        error_ = server_->errorString();
        delete server_;
        server_ = nullptr;
        return false;
    }
    error_.clear();
    connect(server_, &QTcpServer::newConnection, this, &LoggerDoor::accept);
    return true;
}

void LoggerDoor::close()
{
    delete server_; // its connections are its children
    server_ = nullptr;
}

bool LoggerDoor::isOpen() const
{
    return server_ != nullptr;
}

quint16 LoggerDoor::port() const
{
    return server_ ? server_->serverPort() : 0;
}

std::string LoggerDoor::respond(const std::string &callXml)
{
    return methods_->respond(callXml);
}

void LoggerDoor::accept()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        socket->setParent(server_);
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        deadline->setObjectName("deadline");
        connect(deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

namespace {

QByteArray httpReply(const QByteArray &status, const QByteArray &body, bool keepOpen)
{
    return "HTTP/1.1 " + status + "\r\nServer: TOLM FSK\r\nContent-Type: text/xml\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n" +
           (keepOpen ? "" : "Connection: close\r\n") + "\r\n" + body;
}

} // namespace

void LoggerDoor::readFrom(QTcpSocket *socket)
{
    auto *deadline = socket->findChild<QTimer *>("deadline");
    for (;;) {
        // A body still coming: its headers were read already.
        const qint64 awaited = socket->property("awaited").toLongLong();
        if (awaited > 0 && socket->bytesAvailable() < awaited)
            return;
        // Bytes of the request under way wait in the socket until it is whole.
        const QByteArray waiting = socket->peek(MaxHeaderBytes + 4);
        const qsizetype headerEnd = waiting.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (waiting.size() > MaxHeaderBytes) {
                socket->write(httpReply("431 Request Header Fields Too Large", {}, false));
                socket->disconnectFromHost();
            } else if (!waiting.isEmpty() && !deadline->isActive()) {
                deadline->start(requestTimeoutMs_);
            }
            return;
        }
        const QList<QByteArray> lines = waiting.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
        qint64 length = -1;
        bool keepOpen = requestLine.value(2) != "HTTP/1.0";
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray field = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (field == "content-length") {
                bool ok = false;
                length = value.toLongLong(&ok);
                if (!ok)
                    length = -2;
            } else if (field == "connection") {
                keepOpen = value.toLower() != "close";
            }
        }
        const auto refuse = [&](const QByteArray &status) {
            socket->write(httpReply(status, {}, false));
            socket->disconnectFromHost();
        };
        if (requestLine.size() != 3 || requestLine[0] != "POST") {
            refuse("405 Method Not Allowed");
            return;
        }
        if (requestLine[1] != "/RPC2" && requestLine[1] != "/") {
            refuse("404 Not Found");
            return;
        }
        if (length < 0) {
            refuse("411 Length Required");
            return;
        }
        if (length > MaxBodyBytes) {
            refuse("413 Content Too Large");
            return;
        }
        const qint64 whole = headerEnd + 4 + length;
        if (socket->bytesAvailable() < whole) {
            socket->setProperty("awaited", whole);
            if (!deadline->isActive())
                deadline->start(requestTimeoutMs_);
            return;
        }
        socket->setProperty("awaited", 0);
        socket->read(headerEnd + 4);
        const QByteArray body = socket->read(length);
        deadline->stop();
        const std::string response = respond(body.toStdString());
        socket->write(httpReply("200 OK", QByteArray::fromStdString(response), keepOpen));
        if (!keepOpen) {
            socket->disconnectFromHost();
            return;
        }
    }
}

} // namespace loggerdoor
