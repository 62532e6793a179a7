// The loggers' door on the running terminal, called by Python's xmlrpc.client as a logger calls
// it: the window's own texts and fields, the real engine (its demo) transmitting and returning
// to receive, fldigi's result types, and nothing reported that nobody has said.
#include "terminal/WindowDoor.h"

#include "FolderVariable.h"
#include "QtPrinters.h"
#include "RTTYMain.h"
#include "TXMMR.h"
#include "hostlink/DdeClientConv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Answer {
    QString type; // the XML-RPC type of the result, or "FAULT"
    QJsonValue value;
    QString text; // all that was printed
};

class WindowDoorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        QDir(config.path()).mkpath("tolmfsk");
        QFile ini(config.filePath("tolmfsk/engine.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[audio]\nsource=demo\n");
        ini.close();
        form = std::make_unique<TForm1>();
        door = std::make_unique<WindowDoor>(*form);
        ASSERT_TRUE(door->open(0)) << door->door().error().toStdString();
    }
    void TearDown() override
    {
        door.reset();
        form.reset();
    }

    Answer call(const QString &method, const QStringList &jsonArguments = {})
    {
        QProcess python;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XMLRPC_TYPED", "1");
        python.setProcessEnvironment(environment);
        python.start("python3",
                     QStringList{TOLMFSK_TEST_SUPPORT_DIR "/xmlrpc-call.py",
                                 QString("http://127.0.0.1:%1/RPC2").arg(door->door().port()),
                                 method} +
                         jsonArguments);
        if (!QTest::qWaitFor([&] { return python.state() == QProcess::NotRunning; }, 10000))
            return {"NO ANSWER", {}, {}};
        const QString out = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
        const qsizetype space = out.indexOf(' ');
        const QString type = out.left(space);
        if (type == "FAULT")
            return {type, {}, out};
        const QJsonDocument json = QJsonDocument::fromJson("[" + out.mid(space + 1).toUtf8() + "]");
        return {type, json.array().at(0), out + QString::fromUtf8(python.readAllStandardError())};
    }

    bool waitForState(const QString &state, int ms)
    {
        return QTest::qWaitFor([&] { return call("main.get_trx_state").value == state; }, ms);
    }

    FolderVariable config{"XDG_CONFIG_HOME"};
    std::unique_ptr<TForm1> form;
    std::unique_ptr<WindowDoor> door;
};

} // namespace

TEST_F(WindowDoorTest, ALoggerReadsTheReceiveWindowAndSendsThroughTheEngine)
{
    // Before START there is no engine to listen or send: said, not made up.
    EXPECT_EQ(call("modem.get_carrier").type, "FAULT");
    EXPECT_TRUE(call("main.tx").text.contains("no engine is running"));

    form->Button3->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Text->toPlainText().contains("ZZ1DX"); }, 30000))
        << form->statusPanelText(0).toStdString();

    const Answer length = call("text.get_rx_length");
    ASSERT_EQ(length.type, "int") << length.text.toStdString();
    const int n = length.value.toInt();
    const Answer text = call("text.get_rx", {"0", QString::number(n)});
    ASSERT_EQ(text.type, "base64") << text.text.toStdString();
    EXPECT_EQ(text.value.toString(), form->Text->toPlainText().left(n));
    EXPECT_GT(n, 0);

    const Answer carrier = call("modem.get_carrier");
    EXPECT_EQ(carrier.type, "int");
    EXPECT_EQ(carrier.value.toInt(), 2210) << "midway between 2125 and 2295 Hz";
    EXPECT_EQ(call("modem.set_carrier", {"1500"}).value.toInt(), 2210);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return call("modem.get_carrier").value.toInt() == 1500; }, 3000))
        << "the engine retuned, as by a click at 1415 Hz";
    call("modem.set_carrier", {"2210"});

    // The fields' designed texts are nobody's call or name.
    EXPECT_EQ(form->Edit2->text(), "STATION");
    EXPECT_EQ(call("log.get_call").value.toString(), "");
    EXPECT_EQ(call("log.get_name").value.toString(), "");
    EXPECT_EQ(call("log.set_call", {"\"W1AW\""}).type, "nil");
    EXPECT_EQ(form->Edit2->text(), "W1AW");
    form->Edit3->setText("HIRAM");
    EXPECT_EQ(call("log.get_name").value.toString(), "HIRAM");

    // As a logger sends a message: it is transmitted, decoded back by the demo's loopback,
    // and the station returns to receive on its own.
    EXPECT_EQ(call("text.add_tx", {"\"cq de n0call^r\""}).type, "nil");
    EXPECT_EQ(form->Transmit->toPlainText(), "CQ DE N0CALL");
    EXPECT_EQ(call("main.tx").type, "nil");
    EXPECT_TRUE(waitForState("TX", 3000));
    EXPECT_TRUE(waitForState("RX", 20000)) << "back to receive once the text was sent";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return form->Text->toPlainText().contains("CQ DE N0CALL"); }, 10000))
        << form->Text->toPlainText().right(200).toStdString();
    EXPECT_EQ(call("tx.get_data").value.toString(), "CQ DE N0CALL");

    // Stop while sending: back to receive at once, the rest dropped.
    call("text.add_tx", {QString("\"%1\"").arg(QString("RYRY ").repeated(40))});
    call("main.tx");
    EXPECT_TRUE(waitForState("TX", 3000));
    EXPECT_EQ(call("main.abort").type, "nil");
    EXPECT_TRUE(waitForState("RX", 3000)) << "200 characters would take 30 s";

    EXPECT_EQ(call("text.clear_rx").type, "nil");
    EXPECT_LT(form->Text->toPlainText().size(), 20) << "cleared, a character or so since";
}

TEST_F(WindowDoorTest, TheRadioIsWhatTheHostSaidAndNothingOnceTheHostHasGone)
{
    // The window's read-outs hold the form's designed texts ("14.085", "FSK") until a host
    // speaks: those are not readings.
    EXPECT_EQ(call("main.get_frequency").type, "FAULT");
    EXPECT_EQ(call("rig.get_mode").type, "FAULT");
    EXPECT_EQ(call("log.get_frequency").value.toString(), "");

    form->DdeClientItem1->Lines = QStringList{"FREQ: 14.085300  "};
    emit form->DdeClientItem1->OnChange();
    form->DdeClientItem2->Lines = QStringList{"LSB 2125 2295 050 0 0  "};
    emit form->DdeClientItem2->OnChange();
    const Answer hz = call("main.get_frequency");
    EXPECT_EQ(hz.type, "double");
    EXPECT_DOUBLE_EQ(hz.value.toDouble(), 14085300.0);
    EXPECT_EQ(call("log.get_frequency").value.toString(), "14085.300");
    EXPECT_EQ(call("rig.get_mode").value.toString(), "LSB");
    EXPECT_TRUE(call("main.set_frequency", {"7040000.0"}).text.contains("rig control"));

    emit form->DdeClientConv1->OnClose();
    EXPECT_EQ(call("main.get_frequency").type, "FAULT") << "the last value is no longer read";
    EXPECT_EQ(call("rig.get_mode").type, "FAULT");
}

TEST(WindowDoorPort, APortTakenIsSaidInTheStatusBarAndTheStationWorksOn)
{
    QTcpServer fldigi; // another program that has the port
    ASSERT_TRUE(fldigi.listen(QHostAddress::LocalHost, 0));
    TForm1 form;
    WindowDoor door(form);
    EXPECT_FALSE(door.open(fldigi.serverPort()));
    EXPECT_TRUE(form.statusPanelText(0).startsWith(
        QString("Loggers' door not open: port %1").arg(fldigi.serverPort())))
        << form.statusPanelText(0).toStdString();
    form.Edit2->setText("W1AW");
    EXPECT_EQ(door.call(), "W1AW");

    qputenv("TOLMFSK_LOGGER_PORT", "7400");
    EXPECT_EQ(WindowDoor::configuredPort(), 7400);
    qputenv("TOLMFSK_LOGGER_PORT", "port");
    EXPECT_EQ(WindowDoor::configuredPort(), 7362) << "not a number: fldigi's port";
    qunsetenv("TOLMFSK_LOGGER_PORT");
    EXPECT_EQ(WindowDoor::configuredPort(), 7362);
}
