#include "server/params.h"

#include <httplib.h>

#include <charconv>

namespace xqs {

bool isCleanUtf8(const std::string& s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f) return false;
            ++i;
            continue;
        }
        int len;
        uint32_t cp;
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
            cp = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            len = 3;
            cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff) || (cp >= 0x80 && cp < 0xa0)) {
            return false;
        }
        i += len;
    }
    return true;
}

size_t utf8Length(const std::string& s) {
    size_t count = 0;
    for (unsigned char c : s) {
        if ((c & 0xc0) != 0x80) ++count;
    }
    return count;
}

std::string utf8Tail(const std::string& s, size_t n) {
    size_t start = s.size();
    size_t seen = 0;
    while (start > 0 && seen < n) {
        --start;
        if ((static_cast<unsigned char>(s[start]) & 0xc0) != 0x80) ++seen;
    }
    return s.substr(start);
}

std::optional<int64_t> parseInteger(const std::string& s) {
    if (s.empty() || s.size() > 20) return std::nullopt;
    int64_t v = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return v;
}

std::optional<std::string> Params::raw(const char* name) const {
    size_t count = req_.get_param_value_count(name);
    if (count == 0) return std::nullopt;
    if (count > 1) throw BadRequest(std::string(name) + " given more than once");
    return req_.get_param_value(name);
}

std::string Params::required(const char* name) const {
    auto v = raw(name);
    if (!v) throw BadRequest(std::string("missing ") + name);
    return *v;
}

std::string Params::uid(const char* name) const {
    std::string v = required(name);
    if (v.empty() || v.size() > 128)
        throw BadRequest(std::string(name) + " must be 1-128 characters");
    for (unsigned char c : v) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  c == '-' || c == '_' || c == '.' || c == ':' || c == '@';
        if (!ok) throw BadRequest(std::string(name) + " has a character outside [A-Za-z0-9-_.:@]");
    }
    return v;
}

bool Params::flag(const char* name) const {
    std::string v = required(name);
    if (v == "0") return false;
    if (v == "1") return true;
    throw BadRequest(std::string(name) + " must be \"0\" or \"1\"");
}

int64_t Params::integer(const char* name, int64_t min, int64_t max) const {
    std::string v = required(name);
    auto n = parseInteger(v);
    if (!n) throw BadRequest(std::string(name) + " must be a decimal integer");
    if (*n < min || *n > max) {
        throw BadRequest(std::string(name) + " must be between " + std::to_string(min) + " and " +
                         std::to_string(max));
    }
    return *n;
}

std::string Params::text(const char* name, size_t maxChars) const {
    auto v = optionalText(name, maxChars);
    if (!v) throw BadRequest(std::string("missing ") + name);
    return *v;
}

std::optional<std::string> Params::optionalText(const char* name, size_t maxChars) const {
    auto v = raw(name);
    if (!v) return std::nullopt;
    if (v->size() > maxChars * 4 || !isCleanUtf8(*v) || utf8Length(*v) > maxChars) {
        throw BadRequest(std::string(name) + " must be UTF-8 text of at most " +
                         std::to_string(maxChars) + " characters");
    }
    return v;
}

}  // namespace xqs
