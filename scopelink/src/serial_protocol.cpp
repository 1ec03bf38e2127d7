/*
 * Carries commands and replies over the serial port and shows a warning box when opening or
 * reading fails. OpenPort must succeed first: with the port closed, reads and writes answer 0 at
 * once. SendCommand builds its text in a member buffer and hands it to WriteCommand, while
 * ReadLine collects single characters through FrameLine.
 */
#include "serial_protocol.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/msgbox.h"

namespace scopelink {

namespace {

// How long one wait for a pending read lasts before the user is told.
constexpr int kReadWaitStepMs = 10000;

} // namespace

void WarningBox(const char* text, const char* caption) {
    platform::ShowMessageBox(text, caption, MB_OK | MB_ICONWARNING);
}

int SerialProtocol::OpenPort(int number) {
    if (number < 1 || number > 10)
        return 0;
    // An earlier port is closed first, so a failed opening leaves the state at 0.
    ClosePort();
    if (port_.Open("COM" + std::to_string(number)) != platform::SerialOpenResult::Opened) {
        WarningBox("Port in use?", "Initialize Open COM Port");
        return 0;
    }
    platform::SerialLine line; // 9600 baud, 8 data bits, no parity, 1 stop bit
    line.hardwareHandshake = true;
    // Refused line settings are only reported; the port stays open and the call still answers 1.
    if (!port_.SetLine(line))
        WarningBox("Unable to Set DCB for COM Port", "Initialize Axioplan");
    platform::SerialTimeouts timeouts;
    timeouts.readIntervalMs = 100;
    timeouts.readTotalPerByteMs = 10;
    // A 19-byte read may take 15000 + 19 * 10 = 15190 ms, longer than one wait step of 10000 ms.
    timeouts.readTotalConstantMs = 15000;
    timeouts.writeTotalPerByteMs = 1000;
    timeouts.writeTotalConstantMs = 5000;
    port_.SetTimeouts(timeouts);
    connectionState_ = 1;
    return 1;
}

void SerialProtocol::ClosePort() {
    port_.Close();
    connectionState_ = 0;
}

int SerialProtocol::WriteCommand(const char* text) {
    if (!port_.IsOpen())
        return 0;
    return port_.Write(text, std::strlen(text)) ? 1 : 0;
}

int SerialProtocol::ReadReply(int count, char* buffer) {
    if (!port_.IsOpen() || count < 1)
        return 0;
    auto got = port_.Read(buffer, static_cast<std::size_t>(count - 1), kReadWaitStepMs, [] {
        WarningBox("READ Timeout", "Axio Control");
        return true;
    });
    if (!got) {
        WarningBox("Error waiting for READ", "Axio Control");
        // Counting a failed read as 0 bytes lets the terminator below be written in that case too.
        got = 0;
    }
    buffer[*got] = '\0';
    return static_cast<int>(*got);
}

int SerialProtocol::ReadChar(char* buffer) {
    if (!port_.IsOpen())
        return 0;
    auto got = port_.Read(buffer, 1, kReadWaitStepMs, [] {
        WarningBox("Character READ Timeout", "Axio");
        return false;
    });
    return got && *got == 1 ? 1 : 0;
}

int SerialProtocol::ReadLine(int limit, char* buffer) {
    bool ranDry = false;
    // The buffer must hold kLineBuffer bytes even for a smaller limit; a limit of 50 still stores
    // at most 19 characters.
    int n = FrameLine(
        limit, buffer, kLineBuffer, [this](char* c) { return ReadChar(c); }, &ranDry);
    if (ranDry)
        MessageBeep(MB_OK);
    return n;
}

int SerialProtocol::SendCommand(const char* format, int value) {
    // The format must take exactly one int. Text beyond 19 characters is cut off.
    std::snprintf(command_, sizeof command_, format, value);
    return WriteCommand(command_);
}

int SerialProtocol::SendCommand(const char* text) {
    // Passed through %s, so a percent sign in the text is sent as it is.
    std::snprintf(command_, sizeof command_, "%s", text);
    return WriteCommand(command_);
}

} // namespace scopelink
