// Control of the test program's in-memory image store comments.
#pragma once

#include <cstdint>
#include <string>

namespace standin {

void reset();
void addImage(std::uint32_t image);
// The stored comment bytes of an image; their length is the stored size.
std::string& comment(std::uint32_t image);
void refuseWrites(bool refuse);

} // namespace standin
