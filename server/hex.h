// Lower-case hexadecimal text of bytes, as tokens, digests and login codes travel.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "rules/login_code.h"

namespace xqs {

inline std::string toHex(const unsigned char* p, size_t n) {
    return XQ::HexOf(std::string(reinterpret_cast<const char*>(p), n));
}

// The bytes of lower-case hex text; nullopt for an odd length or any other character.
inline std::optional<std::string> fromHex(const std::string& s) {
    return XQ::BytesOfHex(s);
}

}  // namespace xqs
