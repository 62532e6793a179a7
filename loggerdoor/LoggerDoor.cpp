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
        add("modem.get_names", "A:n", "the modems' names", [](auto &, auto *r) {
            *r =
                xmlrpc_c::value_array(std::vector<xmlrpc_c::value>{xmlrpc_c::value_string("RTTY")});
        });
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
        for (const char *setter : {"main.set_frequency", "main.inc_frequency"})
            add(setter, "d:d", "refused: the radio is read through the radio host",
                [](auto &, auto *) { refuse(ReadThroughHost); });
        // A logger with rig control of its own reports the radio with these, as it would to a
        // program that does not control the radio: taken as reports, the radio left alone.
        add("rig.set_frequency", "d:d",
            "a logger's report of the dial frequency, Hz; returns the report before (0 at "
            "first). The radio is not tuned",
            [this](auto &p, auto *r) {
                const double hz = p.getDouble(0);
                p.verifyEnd(1);
                *r = xmlrpc_c::value_double(reportedHz_);
                reportedHz_ = hz;
            });
        for (const char *report : {"rig.set_mode", "rig.set_bandwidth", "rig.set_name"})
            add(report, "n:s", "a logger's report of the radio, taken and not acted on",
                [](auto &p, auto *r) {
                    p.getString(0);
                    p.verifyEnd(1);
                    *r = xmlrpc_c::value_nil();
                });
        for (const char *report : {"rig.set_modes", "rig.set_bandwidths"})
            add(report, "n:A", "a logger's report of the radio, taken and not acted on",
                [](auto &p, auto *r) {
                    p.getArray(0);
                    p.verifyEnd(1);
                    *r = xmlrpc_c::value_nil();
                });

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
    double reportedHz_ = 0;            // the dial frequency a logger last reported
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

// One client's connection: the bytes of its request under way, and how long that may take.
class LoggerDoor::Connection : public QObject {
public:
    explicit Connection(QTcpSocket *socket) : QObject(socket), socket(socket)
    {
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
    }
    QTcpSocket *socket;
    QTimer deadline;
    QByteArray pending;
};

void LoggerDoor::accept()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        socket->setParent(server_);
        auto *connection = new Connection(socket);
        connect(socket, &QTcpSocket::readyRead, this,
                [this, connection] { readFrom(*connection); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

namespace {

void appendReply(QByteArray &out, QByteArrayView status, QByteArrayView body, bool keepOpen)
{
    out.reserve(out.size() + body.size() + 128);
    out.append("HTTP/1.1 ").append(status);
    out.append("\r\nServer: TOLM FSK\r\nContent-Type: text/xml\r\nContent-Length: ");
    out.append(QByteArray::number(body.size()));
    out.append(keepOpen ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n").append(body);
}

// The headers' parts the door needs.
struct Head {
    QByteArrayView method, path, version;
    qint64 length = -1; // -1: none given, -2: not a number
    bool keepOpen = true;
};

Head parseHead(QByteArrayView head)
{
    Head h;
    qsizetype lineEnd = head.indexOf('\n');
    const QByteArrayView requestLine = head.first(lineEnd < 0 ? head.size() : lineEnd).trimmed();
    const qsizetype a = requestLine.indexOf(' '), b = requestLine.lastIndexOf(' ');
    if (a > 0 && b > a) {
        h.method = requestLine.first(a);
        h.path = requestLine.sliced(a + 1, b - a - 1);
        h.version = requestLine.sliced(b + 1);
    }
    h.keepOpen = h.version != "HTTP/1.0";
    while (lineEnd >= 0) {
        const qsizetype from = lineEnd + 1;
        lineEnd = head.indexOf('\n', from);
        const QByteArrayView line = head.sliced(from, (lineEnd < 0 ? head.size() : lineEnd) - from);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArrayView field = line.first(colon).trimmed();
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (field.compare("content-length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            h.length = value.toLongLong(&ok);
            if (!ok || h.length < 0)
                h.length = -2;
        } else if (field.compare("connection", Qt::CaseInsensitive) == 0) {
            h.keepOpen = value.compare("close", Qt::CaseInsensitive) != 0;
        }
    }
    return h;
}

} // namespace

void LoggerDoor::readFrom(Connection &connection)
{
    QTcpSocket *socket = connection.socket;
    QByteArray &pending = connection.pending;
    pending.append(socket->readAll());
    QByteArray out;
    const auto refuse = [&](QByteArrayView status) {
        appendReply(out, status, {}, false);
        socket->write(out);
        socket->disconnectFromHost();
        pending.clear();
    };
    qsizetype at = 0; // where the request under way starts in pending
    for (;;) {
        const QByteArrayView rest = QByteArrayView(pending).sliced(at);
        const qsizetype headEnd =
            rest.first(std::min<qsizetype>(rest.size(), MaxHeaderBytes + 4)).indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (rest.size() > MaxHeaderBytes)
                return refuse("431 Request Header Fields Too Large");
            break;
        }
        const Head head = parseHead(rest.first(headEnd));
        if (head.method != "POST")
            return refuse("405 Method Not Allowed");
        if (head.path != "/RPC2" && head.path != "/")
            return refuse("404 Not Found");
        if (head.length < 0)
            return refuse("411 Length Required");
        if (head.length > MaxBodyBytes)
            return refuse("413 Content Too Large");
        if (rest.size() < headEnd + 4 + head.length)
            break; // the body is still coming
        const QByteArrayView body = rest.sliced(headEnd + 4, head.length);
        const std::string response = respond(std::string(body.data(), std::size_t(body.size())));
        appendReply(out, "200 OK", QByteArrayView(response.data(), qsizetype(response.size())),
                    head.keepOpen);
        at += headEnd + 4 + head.length;
        if (!head.keepOpen) {
            socket->write(out);
            socket->disconnectFromHost();
            pending.clear();
            return;
        }
    }
    pending.remove(0, at);
    if (!out.isEmpty()) {
        socket->write(out);
        socket->flush(); // now, not on a later turn of the event loop
    }
    // A request under way must be whole within the time allowed from its first byte.
    if (pending.isEmpty())
        connection.deadline.stop();
    else if (!connection.deadline.isActive())
        connection.deadline.start(requestTimeoutMs_);
}

} // namespace loggerdoor
