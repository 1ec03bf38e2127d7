// Serial ports by their desktop names ("COM1".."COM10") over termios.
//
// A port name leads to a device path through the machine's port map, the
// [SerialPorts] section of "SerialPorts.ini" in the all-users data folder
// (for example COM3=/dev/ttyUSB0); a name the map does not hold leads to
// /dev/ttyS<n-1>, the system's own numbering. A port is opened for reading
// and writing as the one user of the line (TIOCEXCL and an exclusive lock),
// never created, never as the controlling terminal, and only when the path
// is a character device.
//
// Reads and writes keep the desktop port's time-outs: a read ends when all
// asked bytes arrived, when the interval after the last byte passed, or when
// the total for the request passed; a write ends when everything was taken
// or its total passed. Every time-out and every pause is multiplied by the
// process's time scale (1 unless a test sets it), and pauses are told to an
// observer that tests set, so that they can be counted without being timed.
#pragma once

#include "platform/platform_export.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace TARVINE_PLATFORM_EXPORT platform {

// The port map's file.
std::filesystem::path SerialPortsFile();
// The device path of "COM1".."COM10" (any case); nothing for other names.
std::optional<std::filesystem::path> SerialDevicePath(std::string_view portName);

// Time-outs in milliseconds, as the desktop port counts them; 0 turns a
// part off (a read with no time-out at all waits until all bytes arrived).
struct SerialTimeouts {
    int readIntervalMs = 0;
    int readTotalPerByteMs = 0;
    int readTotalConstantMs = 0;
    int writeTotalPerByteMs = 0;
    int writeTotalConstantMs = 0;
};

enum class SerialParity { None, Odd, Even };

struct SerialLine {
    unsigned baud = 9600;
    int dataBits = 8; // 5 to 8
    SerialParity parity = SerialParity::None;
    int stopBits = 1; // 1 or 2
    // Hardware handshake (CTS watched on output, RTS raised while input is
    // wanted). A pseudo-terminal accepts and ignores it.
    bool hardwareHandshake = false;
};

enum class SerialOpenResult { Opened, NoSuchPort, NotFound, NotCharDevice, Busy, Failed };

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Closes a port that is open first.
    SerialOpenResult Open(std::string_view portName);
    SerialOpenResult OpenPath(const std::filesystem::path& device);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // Reads the line's settings, changes these and puts the terminal in raw
    // mode (no echo, no translation, no line editing). False when the
    // system refuses them.
    bool SetLine(const SerialLine& line);
    void SetTimeouts(const SerialTimeouts& timeouts) { timeouts_ = timeouts; }

    // Writes the bytes; false when not all were taken in time or the line
    // failed.
    bool Write(const void* data, std::size_t size);

    // Reads up to `count` bytes into `buffer` (no terminator). When
    // `waitStepMs` is above 0, each such step (scaled) that passes while the
    // request is still running calls `onStepElapsed`; returning false
    // abandons the request with 0 bytes. Nothing when the line failed.
    std::optional<std::size_t> Read(char* buffer, std::size_t count, int waitStepMs = 0,
                                    const std::function<bool()>& onStepElapsed = {});

private:
    int fd_ = -1;
    SerialTimeouts timeouts_;
};

// The factor every serial time-out and pause is multiplied by.
void SetSerialTimeScale(double scale);
double SerialTimeScale();

// Pauses the calling thread for ms milliseconds (scaled), after telling the
// observer, when one is set, the unscaled length. Returns the observer set
// before.
using SerialPauseObserver = std::function<void(int ms)>;
SerialPauseObserver SetSerialPauseObserver(SerialPauseObserver observer);
void SerialPause(int ms);

} // namespace platform
