// PBKDF2 with HMAC-SHA-256 (RFC 8018), the derivation behind the password
// verifier of assay files. It runs on every open, 100 000 rounds for the
// stored files, so each round costs two SHA-256 blocks and nothing more:
// the key's inner and outer HMAC states are hashed once and copied per
// round, where the library's generic PBKDF2 duplicates a provider context
// (an allocation and a wipe) twice per round.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace slidebank::db {

// `keyBytes` bytes derived from the password and salt in `iterations`
// rounds (at least 1); byte for byte what RFC 8018 gives.
std::vector<std::uint8_t> Pbkdf2HmacSha256(std::string_view password,
                                           std::span<const std::uint8_t> salt,
                                           std::uint32_t iterations, std::size_t keyBytes);

} // namespace slidebank::db
