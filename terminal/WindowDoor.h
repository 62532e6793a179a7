// The loggers' door served by the terminal: its station is the window, so that a logger and
// the operator see and change the same STATION and NAME fields, the same receive and transmit
// windows, and the same engine.
//
// What it reports is what was said: the engine's tones from its last status record, whether it
// transmits from its PTT events, the radio's frequency and mode from the host's texts. Each is
// none until said, and none again once its sayer has gone (the engine disconnected, the host's
// conversation closed).
#pragma once

#include "LoggerDoor.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class TForm1;

class WindowDoor : public QObject, public loggerdoor::DoorStation {
    Q_OBJECT
public:
    // The port the door listens on: TOLMFSK_LOGGER_PORT when set (0: any free one), else
    // fldigi's 7362.
    static quint16 configuredPort();

    explicit WindowDoor(TForm1 &form);
    ~WindowDoor() override;

    // Opens the door; when it cannot, the status bar says so, once, and the station works on.
    bool open(quint16 port);
    void close();
    loggerdoor::LoggerDoor &door() { return *door_; }

    std::string call() const override;
    void setCall(const std::string &call) override;
    std::string name() const override;
    void setName(const std::string &name) override;
    std::size_t receivedLength() const override;
    std::string received(std::size_t from, std::size_t count) const override;
    void clearReceived() override;
    std::size_t transmitLength() const override;
    std::string transmitted(std::size_t from, std::size_t count) const override;
    void addTransmit(const std::string &text) override;
    void clearTransmit() override;
    bool transmitting() const override { return transmitting_; }
    bool transmit() override;
    bool receiveAfterSending() override;
    bool stopNow() override;
    std::optional<int> carrierHz() const override { return carrierHz_; }
    bool setCarrierHz(int hz) override;
    std::optional<double> dialHz() const override;
    std::optional<std::string> radioMode() const override;

private:
    void engineGone();

    TForm1 &form_;
    std::unique_ptr<loggerdoor::LoggerDoor> door_;
    bool engine_ = false;
    bool transmitting_ = false;
    std::optional<int> carrierHz_;
    bool frequencyRead_ = false, modeRead_ = false;
};
