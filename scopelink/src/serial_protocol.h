// The stand's serial line: opening it by port number, one command written
// whole, replies read in one request, single characters and lines, with the
// stand's time-outs and the warning boxes its failures show.
#pragma once

#include "platform/serial.h"
#include "reply_text.h"

namespace scopelink {

class SerialProtocol {
public:
    // Opens "COM<number>" for 1 to 10; other numbers open nothing. Non-zero
    // when the port is open (connection state 1).
    int OpenPort(int number);
    void ClosePort();
    int ConnectionState() const { return connectionState_; }

    // Sends the text; 1 when it was written whole.
    int WriteCommand(const char* text);
    // One read of up to count - 1 bytes, zero-terminated in `buffer`
    // (count bytes); the number received.
    int ReadReply(int count, char* buffer);
    // One read of one byte; 1 or 0.
    int ReadChar(char* buffer);
    // A line read a character at a time into the reply buffer; the count
    // stored including the line end, 0 when nothing arrived.
    int ReadLine(int limit, char* buffer);

    // Builds a command in the command buffer and sends it.
    int SendCommand(const char* format, int value);
    int SendCommand(const char* text);

    char* Reply() { return reply_; }
    int LastReplyLength() const { return lastReplyLength_; }
    void SetLastReplyLength(int n) { lastReplyLength_ = n; }

private:
    int connectionState_ = 0;
    platform::SerialPort port_;
    char command_[kLineBuffer] = {};
    char reply_[kLineBuffer] = {};
    int lastReplyLength_ = 0;
};

// A warning box with no owner, as every failure of the line shows one.
void WarningBox(const char* text, const char* caption);

} // namespace scopelink
