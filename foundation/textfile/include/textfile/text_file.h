// The program's own small text files (the units list, saved summary tables):
// 8-bit text, fields separated by TAB, lines ended by CR LF, read and written
// a byte at a time on a plain file descriptor.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace textfile {

using TextFileHandle = int;
inline constexpr TextFileHandle kInvalidTextFileHandle = -1;

// Raised by the readers when the file ends inside a token or a line.
class TextFileError : public std::runtime_error {
public:
    TextFileError() : std::runtime_error("Invalid or Corrupt File!") {}
};

// Opens for reading and writing, emptying an existing file; or the invalid
// handle.
TextFileHandle CreateTextFile(const std::string& fileName);
// Opens an existing file for reading; or the invalid handle.
TextFileHandle OpenTextFile(const std::string& fileName);
void CloseTextFile(TextFileHandle file);

// One token: bytes up to the next CR or TAB (not included), every LF
// dropped. Throws TextFileError at the end of the file.
std::string ReadToken(TextFileHandle file);
// Bytes up to and including the next LF. Throws TextFileError at the end.
void SkipLine(TextFileHandle file);
// ReadToken, then its leading decimal number (optional sign; 0 when none).
std::int32_t ReadIntegerLine(TextFileHandle file);

// Each writer is one unbuffered write; it answers whether every byte went
// out.
bool WriteText(TextFileHandle file, const std::string& text);
bool WriteTab(TextFileHandle file);
bool WriteNewLine(TextFileHandle file);
bool WriteInteger(TextFileHandle file, std::int32_t value);

} // namespace textfile
