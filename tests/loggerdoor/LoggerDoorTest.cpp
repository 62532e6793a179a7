// The loggers' door against Python's own XML-RPC client, as a logger calls it: fldigi's
// method names and types, faults for what is wrong and nothing changed by it, and requests too
// big or too slow refused without holding up the door.
#include "LoggerDoor.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace loggerdoor;

namespace {

// The station as the door sees it; what the door told the engine, in order, in `told`.
struct Station : DoorStation {
    std::string call() const override { return call_; }
    void setCall(const std::string &call) override { call_ = call; }
    std::string name() const override { return name_; }
    void setName(const std::string &name) override { name_ = name; }
    std::size_t receivedLength() const override { return receiveWindow.size(); }
    std::string received(std::size_t from, std::size_t count) const override
    {
        return from < receiveWindow.size() ? receiveWindow.substr(from, count) : std::string();
    }
    void clearReceived() override { receiveWindow.clear(); }
    std::size_t transmitLength() const override { return transmitWindow.size(); }
    std::string transmitted(std::size_t from, std::size_t count) const override
    {
        return transmitWindow.substr(from, count);
    }
    void addTransmit(const std::string &text) override
    {
        transmitWindow += text;
        told.push_back("text " + text);
    }
    void clearTransmit() override
    {
        transmitWindow.clear();
        told.push_back("clear");
    }
    bool transmitting() const override { return sending; }
    bool transmit() override { return tell("transmit"); }
    bool receiveAfterSending() override { return tell("receive after sending"); }
    bool stopNow() override { return tell("stop"); }
    std::optional<int> carrierHz() const override { return carrier; }
    bool setCarrierHz(int hz) override
    {
        if (engine)
            carrier = hz;
        return tell("carrier " + std::to_string(hz));
    }
    std::optional<double> dialHz() const override { return dial; }
    std::optional<std::string> radioMode() const override { return mode; }

    bool tell(const std::string &what)
    {
        if (engine)
            told.push_back(what);
        return engine;
    }

    std::string call_ = "STATION", name_ = "NAME", receiveWindow, transmitWindow;
    std::vector<std::string> told;
    bool sending = false, engine = true;
    std::optional<int> carrier = 2210;
    std::optional<double> dial;
    std::optional<std::string> mode;
};

class LoggerDoorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(door.open(0)) << door.error().toStdString(); }

    // What Python's xmlrpc.client gets for the call: the result as JSON, or "FAULT ...".
    QString call(const QString &method, const QStringList &jsonArguments = {})
    {
        QProcess python;
        python.start("python3",
                     QStringList{SOURCE_DIR "/tests/support/xmlrpc-call.py",
                                 QString("http://127.0.0.1:%1/RPC2").arg(door.port()), method} +
                         jsonArguments);
        // The door answers on this thread: wait with its events running.
        if (!QTest::qWaitFor([&] { return python.state() == QProcess::NotRunning; }, 10000))
            return "NO ANSWER";
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed() +
               QString::fromUtf8(python.readAllStandardError()).trimmed();
    }

    Station station;
    LoggerDoor door{station};
};

} // namespace

TEST_F(LoggerDoorTest, ItNamesItselfAndListsItsMethods)
{
    EXPECT_EQ(call("fldigi.name"), "\"TOLM FSK\"");
    EXPECT_EQ(call("modem.get_name"), "\"RTTY\"");
    EXPECT_EQ(call("modem.get_names"), "[\"RTTY\"]");
    EXPECT_EQ(call("main.get_trx_state"), "\"RX\"");
    station.sending = true;
    EXPECT_EQ(call("main.get_trx_state"), "\"TX\"");
    const QString list = call("fldigi.list");
    EXPECT_TRUE(list.contains("\"name\": \"log.get_call\"")) << list.toStdString();
    EXPECT_TRUE(list.contains("\"signature\": \"6:ii\"")) << list.toStdString();
}

TEST_F(LoggerDoorTest, TheCallAndTheNameAreTheStationsFields)
{
    EXPECT_EQ(call("log.get_call"), "\"STATION\"");
    EXPECT_EQ(call("log.set_call", {"\"W1AW\""}), "null");
    EXPECT_EQ(station.call_, "W1AW");
    EXPECT_EQ(call("log.get_call"), "\"W1AW\"");
    EXPECT_EQ(call("log.set_name", {"\"JOHN\""}), "null");
    EXPECT_EQ(call("log.get_name"), "\"JOHN\"");
}

TEST_F(LoggerDoorTest, ReceivedTextByRangeAndWhatCameSinceTheLastCall)
{
    station.receiveWindow = "CQ CQ DE W1AW";
    EXPECT_EQ(call("text.get_rx_length"), "13");
    EXPECT_EQ(call("text.get_rx", {"6", "4"}), "\"DE W\"");
    EXPECT_EQ(call("text.get_rx", {"20", "4"}), "\"\"") << "past the end";
    EXPECT_EQ(call("rx.get_data"), "\"CQ CQ DE W1AW\"");
    EXPECT_EQ(call("rx.get_data"), "\"\"");
    station.receiveWindow += " K";
    EXPECT_EQ(call("rx.get_data"), "\" K\"");
    station.receiveWindow = "RY"; // the window was cleared
    EXPECT_EQ(call("rx.get_data"), "\"RY\"");
}

TEST_F(LoggerDoorTest, ReturnToReceiveComesAfterWhatWasBeforeIt)
{
    // As a logger sends a message: the text, then ^r on its own, then main.tx. The engine
    // cannot end a transmission it has not begun, so the return follows the start.
    EXPECT_EQ(call("text.add_tx", {"\"CQ DE N0CALL \""}), "null");
    EXPECT_EQ(call("text.add_tx", {"\"^r\""}), "null");
    EXPECT_EQ(call("main.tx"), "null");
    EXPECT_EQ(station.told, (std::vector<std::string>{"text CQ DE N0CALL ", "transmit",
                                                      "receive after sending"}));
    EXPECT_EQ(call("tx.get_data"), "\"CQ DE N0CALL \"");
    EXPECT_EQ(call("tx.get_data"), "\"\"");

    // While transmitting, the return is asked for once what is before it has been handed on,
    // and the text after it is sent too; a second main.tx asks for nothing more.
    station.told.clear();
    station.sending = true;
    EXPECT_EQ(call("text.add_tx", {"\"TU^rQRZ\""}), "null");
    EXPECT_EQ(station.told,
              (std::vector<std::string>{"text TU", "receive after sending", "text QRZ"}));
    EXPECT_EQ(call("main.tx"), "null");
    EXPECT_EQ(call("main.tx"), "null");
    EXPECT_EQ(station.told,
              (std::vector<std::string>{"text TU", "receive after sending", "text QRZ", "transmit",
                                        "receive after sending", "transmit"}));

    // Stop (main.rx as main.abort) forgets a return not yet carried out.
    station.told.clear();
    station.sending = false;
    call("text.add_tx", {"\"73^r\""});
    EXPECT_EQ(call("main.rx"), "null");
    EXPECT_EQ(call("main.tx"), "null");
    EXPECT_EQ(station.told, (std::vector<std::string>{"text 73", "stop", "transmit"}));
    station.told.clear();
    EXPECT_EQ(call("main.abort"), "null");
    EXPECT_EQ(call("text.clear_tx"), "null");
    EXPECT_EQ(station.told, (std::vector<std::string>{"stop", "clear"}));
}

TEST_F(LoggerDoorTest, WithoutAnEngineOrAHostTheDoorSaysSoRatherThanMakeUpAValue)
{
    EXPECT_EQ(call("modem.get_carrier"), "2210");
    EXPECT_EQ(call("modem.set_carrier", {"1000"}), "2210") << "the carrier before";
    EXPECT_EQ(call("modem.get_carrier"), "1000");

    station.engine = false;
    station.carrier.reset();
    EXPECT_TRUE(call("modem.get_carrier").startsWith("FAULT")) << "no tones known";
    EXPECT_TRUE(call("main.tx").contains("no engine is running"));
    EXPECT_TRUE(call("main.rx").startsWith("FAULT"));

    // The radio, as the host reads it.
    EXPECT_TRUE(call("main.get_frequency").contains("not known"));
    EXPECT_TRUE(call("rig.get_mode").startsWith("FAULT"));
    EXPECT_EQ(call("log.get_frequency"), "\"\"") << "an empty field, not a number";
    station.dial = 14085300.0;
    station.mode = "LSB";
    EXPECT_EQ(call("main.get_frequency"), "14085300.0");
    EXPECT_EQ(call("log.get_frequency"), "\"14085.300\"");
    EXPECT_EQ(call("rig.get_mode"), "\"LSB\"");
    EXPECT_TRUE(call("rig.get_bandwidth").startsWith("FAULT"));
    EXPECT_TRUE(call("main.set_frequency", {"7040000.0"}).contains("rig control"));
    // A logger with rig control of its own reports the radio: taken, nothing tuned, and the
    // radio is still what the host reads.
    EXPECT_EQ(call("rig.set_frequency", {"7040000.0"}), "0.0");
    EXPECT_EQ(call("rig.set_frequency", {"7041000.0"}), "7040000.0");
    EXPECT_EQ(call("rig.set_mode", {"\"USB\""}), "null");
    EXPECT_EQ(call("main.get_frequency"), "14085300.0");
    EXPECT_EQ(call("rig.get_mode"), "\"LSB\"");
}

TEST_F(LoggerDoorTest, TheLogFieldsOfTheSession)
{
    EXPECT_EQ(call("log.get_exchange"), "\"\"");
    EXPECT_EQ(call("log.set_exchange", {"\"599 05\""}), "null");
    EXPECT_EQ(call("log.set_serial_number", {"\"017\""}), "null");
    EXPECT_EQ(call("log.get_exchange"), "\"599 05\"");
    EXPECT_EQ(call("log.get_serial_number"), "\"017\"");
    EXPECT_EQ(call("log.clear"), "null");
    EXPECT_EQ(station.call_, "");
    EXPECT_EQ(station.name_, "");
    EXPECT_EQ(call("log.get_exchange"), "\"\"");
    EXPECT_EQ(call("log.get_serial_number"), "\"017\"") << "the count runs on";
    station.receiveWindow = "RYRY";
    EXPECT_EQ(call("text.clear_rx"), "null");
    EXPECT_EQ(station.receiveWindow, "");
}

TEST_F(LoggerDoorTest, WhatIsWrongGetsAFaultAndChangesNothing)
{
    EXPECT_TRUE(call("no.such_method").startsWith("FAULT"));
    EXPECT_TRUE(call("log.set_call", {"5"}).startsWith("FAULT"));
    EXPECT_TRUE(call("log.set_call", {"\"A\"", "\"B\""}).startsWith("FAULT"));
    EXPECT_TRUE(call("text.get_rx", {"\"one\"", "2"}).startsWith("FAULT"));
    EXPECT_EQ(station.call_, "STATION");
    const std::string malformed = door.respond("<methodCall><methodName>log.get_call");
    EXPECT_NE(malformed.find("<fault>"), std::string::npos) << malformed;
    EXPECT_EQ(call("log.get_call"), "\"STATION\"") << "and the door still answers";
}

TEST_F(LoggerDoorTest, TooBigOrTooSlowRequestsEndTheirOwnConnectionOnly)
{
    door.setRequestTimeout(300);
    QTcpSocket big, slow;
    big.connectToHost("127.0.0.1", door.port());
    slow.connectToHost("127.0.0.1", door.port());
    ASSERT_TRUE(big.waitForConnected(2000) && slow.waitForConnected(2000));
    big.write("POST /RPC2 HTTP/1.1\r\nContent-Length: " +
              QByteArray::number(LoggerDoor::MaxBodyBytes + 1) + "\r\n\r\n");
    slow.write("POST /RPC2 HTTP/1.1\r\nContent-Len");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return big.state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_TRUE(big.readAll().startsWith("HTTP/1.1 413"));
    EXPECT_EQ(call("log.get_call"), "\"STATION\"") << "answered while the slow one waits";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return slow.state() == QAbstractSocket::UnconnectedState; }, 3000))
        << "the stalled request is dropped";
}

// A request as the raw bytes of an HTTP POST to /RPC2.
QByteArray post(const QByteArray &method, const QByteArray &version = "HTTP/1.1")
{
    const QByteArray body = "<?xml version=\"1.0\"?><methodCall><methodName>" + method +
                            "</methodName><params></params></methodCall>";
    return "POST /RPC2 " + version + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

TEST_F(LoggerDoorTest, RequestsInOnePieceInPiecesAndBackToBackAreEachAnswered)
{
    QTcpSocket client;
    client.connectToHost("127.0.0.1", door.port());
    ASSERT_TRUE(client.waitForConnected(2000));
    const auto answersSoFar = [&](int expected) {
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                got += client.readAll();
                return got.count("HTTP/1.1 200 OK") >= expected;
            },
            3000);
        return got;
    };
    // Two requests in one write, on a connection kept open.
    client.write(post("fldigi.name") + post("modem.get_name"));
    QByteArray got = answersSoFar(2);
    EXPECT_EQ(got.count("HTTP/1.1 200 OK"), 2);
    EXPECT_LT(got.indexOf("TOLM FSK</string>"), got.indexOf("RTTY</string>")) << "in order";
    // One request in three pieces, the headers cut in the middle.
    const QByteArray request = post("log.get_call");
    client.write(request.left(10));
    QTest::qWait(50);
    client.write(request.mid(10, 60));
    QTest::qWait(50);
    EXPECT_TRUE(client.readAll().isEmpty()) << "nothing before the request is whole";
    client.write(request.mid(70));
    got = answersSoFar(1);
    EXPECT_TRUE(got.contains("STATION")) << got.toStdString();
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);

    // HTTP/1.0 asks for the connection to end with the answer.
    QTcpSocket old;
    old.connectToHost("127.0.0.1", door.port());
    ASSERT_TRUE(old.waitForConnected(2000));
    old.write(post("fldigi.version", "HTTP/1.0"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return old.state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_TRUE(old.readAll().contains("1.0</string>"));
}

TEST(LoggerDoorPort, APortTakenIsSaidAndNotFatal)
{
    Station station;
    LoggerDoor first(station), second(station);
    ASSERT_TRUE(first.open(0));
    EXPECT_FALSE(second.open(first.port()));
    EXPECT_FALSE(second.error().isEmpty());
    EXPECT_FALSE(second.isOpen());
}
