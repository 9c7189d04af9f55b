// Little-endian fields of byte strings, for the tests that check files byte by byte.
#pragma once

#include <cstdint>
#include <string>

namespace tkt {

inline uint32_t GetU32(const std::string &b, size_t off) {
    return uint32_t(uint8_t(b.at(off))) | uint32_t(uint8_t(b.at(off + 1))) << 8 |
           uint32_t(uint8_t(b.at(off + 2))) << 16 | uint32_t(uint8_t(b.at(off + 3))) << 24;
}
inline uint16_t GetU16(const std::string &b, size_t off) {
    return uint16_t(uint8_t(b.at(off)) | uint8_t(b.at(off + 1)) << 8);
}
inline int16_t GetS16(const std::string &b, size_t off) {
    return int16_t(GetU16(b, off));
}

} // namespace tkt
