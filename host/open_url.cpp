/*
 * Checks an address by scanning its characters, without parsing host, port or path.
 */
#include "host/open_url.h"

#include <cctype>

namespace xq {

bool isWebAddress(const std::string& url) {
    auto startsWith = [&](const std::string& scheme) {
        if (url.size() <= scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    size_t rest = startsWith("https://") ? 8 : startsWith("http://") ? 7 : 0;
    if (rest == 0 || url[rest] == '/') return false;
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

}  // namespace xq
