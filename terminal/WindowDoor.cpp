#include "WindowDoor.h"

#include "DataBlocks.h"
#include "TXMMR.h"
#include "app/RTTYMain.h"
#include "engine/EngineCommands.h"
#include "hostlink/DdeClientConv.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>

using namespace engine;

namespace {

std::size_t length(const QPlainTextEdit *window)
{
    return std::size_t(window->document()->characterCount() - 1); // less the closing separator
}

// Characters of a window's text by position, each line ended by LF.
std::string range(const QPlainTextEdit *window, std::size_t from, std::size_t count)
{
    const std::size_t end = length(window);
    if (from >= end)
        return {};
    QTextCursor cursor(window->document());
    cursor.setPosition(int(from));
    cursor.setPosition(int(std::min(end, from + std::min(count, end))), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text.toLatin1().toStdString();
}

} // namespace

quint16 WindowDoor::configuredPort()
{
    bool ok = false;
    const uint port = qEnvironmentVariable("TOLMFSK_LOGGER_PORT").toUInt(&ok);
    return ok && port <= 65535 ? quint16(port) : loggerdoor::LoggerDoor::DefaultPort;
}

WindowDoor::WindowDoor(TForm1 &form)
    : form_(form), door_(std::make_unique<loggerdoor::LoggerDoor>(*this))
{
    TXMMR *engine = form.XMMR;
    connect(engine, &TXMMR::OnConnected, this, [this] { engine_ = true; });
    connect(engine, &TXMMR::OnDisconnected, this, [this] { engineGone(); });
    connect(engine, &TXMMR::OnPttEvent, this, [this](std::int16_t on) { transmitting_ = on; });
    connect(engine, &TXMMR::OnNotifyNMMR, this, [this](const std::int32_t *record) {
        const int mark = enginelink::statusField(record, enginelink::StatusMarkHz);
        const int space = enginelink::statusField(record, enginelink::StatusSpaceHz);
        if (mark > 0 && space > 0)
            carrierHz_ = (mark + space) / 2;
    });
    // After the window's own handlers, which put the host's texts into the read-outs.
    connect(form.DdeClientItem1.get(), &TDdeClientItem::OnChange, this,
            [this] { frequencyRead_ = true; });
    connect(form.DdeClientItem2.get(), &TDdeClientItem::OnChange, this,
            [this] { modeRead_ = true; });
    connect(form.DdeClientConv1.get(), &TDdeClientConv::OnClose, this,
            [this] { frequencyRead_ = modeRead_ = false; });
}

WindowDoor::~WindowDoor() = default;

bool WindowDoor::open(quint16 port)
{
    if (door_->open(port))
        return true;
    form_.setStatusPanelText(
        0, QStringLiteral("Loggers' door not open: port %1 %2").arg(port).arg(door_->error()));
    return false;
}

void WindowDoor::close()
{
    door_->close();
}

void WindowDoor::engineGone()
{
    engine_ = false;
    transmitting_ = false;
    carrierHz_.reset();
}

// A field holding the text it was designed with holds nobody's call or name: a logger would
// take "STATION" for a call sign.
static std::string fieldText(const QLineEdit *field, QLatin1StringView designed)
{
    const QString text = field->text();
    return text == designed ? std::string() : text.toStdString();
}

std::string WindowDoor::call() const
{
    return fieldText(form_.Edit2, QLatin1StringView("STATION"));
}

void WindowDoor::setCall(const std::string &call)
{
    form_.Edit2->setText(QString::fromStdString(call));
}

std::string WindowDoor::name() const
{
    return fieldText(form_.Edit3, QLatin1StringView("NAME"));
}

void WindowDoor::setName(const std::string &name)
{
    form_.Edit3->setText(QString::fromStdString(name));
}

std::size_t WindowDoor::receivedLength() const
{
    return length(form_.Text);
}

std::string WindowDoor::received(std::size_t from, std::size_t count) const
{
    return range(form_.Text, from, count);
}

void WindowDoor::clearReceived()
{
    form_.runHandler([this] { form_.Button14Click(); });
}

std::size_t WindowDoor::transmitLength() const
{
    return length(form_.Transmit);
}

std::string WindowDoor::transmitted(std::size_t from, std::size_t count) const
{
    return range(form_.Transmit, from, count);
}

// As typed: letters in capitals, shown at the end of the transmit window and handed on.
void WindowDoor::addTransmit(const std::string &text)
{
    QString sent = QString::fromStdString(text);
    for (QChar &c : sent)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = c.toUpper();
    QTextCursor end(form_.Transmit->document());
    end.movePosition(QTextCursor::End);
    QString shown = sent;
    shown.remove(QLatin1Char('\r'));
    end.insertText(shown);
    form_.XMMR->SendText(sent);
}

void WindowDoor::clearTransmit()
{
    form_.runHandler([this] { form_.Button6Click(); });
}

bool WindowDoor::transmit()
{
    form_.XMMR->SetOption(OptionBeforeTransmit);
    return form_.XMMR->PostCommand(CmdTransmitControl, TxTransmit);
}

bool WindowDoor::receiveAfterSending()
{
    return form_.XMMR->PostCommand(CmdTransmitControl, TxReceiveAfterSending);
}

bool WindowDoor::stopNow()
{
    return form_.XMMR->PostCommand(CmdTransmitControl, TxStopNow);
}

// The mark half a standard shift below the carrier, as a click on the spectrum there puts it.
bool WindowDoor::setCarrierHz(int hz)
{
    if (!engine_)
        return false;
    const int mark = std::clamp(hz - StandardShiftHz / 2, 0, 32767);
    form_.runHandler([&] { form_.SpectramLMouseDown(std::int16_t(mark)); });
    return true;
}

std::optional<double> WindowDoor::dialHz() const
{
    if (!frequencyRead_)
        return std::nullopt;
    bool ok = false;
    const double kHz = form_.Edit6->text().toDouble(&ok);
    if (!ok || kHz <= 0)
        return std::nullopt;
    return kHz * 1000.0;
}

std::optional<std::string> WindowDoor::radioMode() const
{
    const QString mode = form_.label15->text().trimmed();
    if (!modeRead_ || mode.isEmpty())
        return std::nullopt;
    return mode.toStdString();
}
