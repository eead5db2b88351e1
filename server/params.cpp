/*
 * Turns a request's form parameters and headers into checked values. The parameter readers all
 * reach raw(), which finds the one value under a name; the stricter ones check that value and
 * throw BadRequest when it is missing or malformed, so a caller never holds a half-checked value.
 * Header readers give nothing when the header is absent. The free functions below do the character
 * work: UTF-8 checks and counts, integer parsing, and splitting and decoding form text.
 */
#include "server/params.h"

#include <algorithm>
#include <charconv>

namespace xqs {

// Each pass decodes one code point: the lead byte gives the length and the top bits, and each
// continuation byte adds six more. E2 82 AC starts with cp 2, grows to 0x82, then to 0x20AC, and
// passes. An empty string passes too.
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
        // C0 and C1 could only begin overlong forms of ASCII, so the range starts at C2; that is
        // why the overlong test below needs no two-byte case.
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
        // A sequence cut short by the end of the string is refused here, which also keeps s[i + k]
        // inside the string.
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff) || (cp >= 0x80 && cp < 0xa0)) {
            // The range 0x80-0x9f holds the second block of control characters, refused like those
            // below 0x20. F4 90 80 80 decodes to 0x110000 and fails as well, though its lead byte
            // was accepted.
            return false;
        }
        i += len;
    }
    return true;
}

// Counts the bytes that do not have the continuation form 10xxxxxx, so C3 A9 counts once. The
// count means something only after isCleanUtf8 has passed.
size_t utf8Length(const std::string& s) {
    size_t count = 0;
    for (unsigned char c : s) {
        if ((c & 0xc0) != 0x80) ++count;
    }
    return count;
}

// Walks back from the end and counts lead bytes only, so the cut never falls inside a character.
// With "a" C3 A9 and n = 1, A9 is passed over, C3 is counted and start stops at 1. An n beyond the
// length gives the whole string, 0 gives an empty one.
std::string utf8Tail(const std::string& s, size_t n) {
    size_t start = s.size();
    size_t seen = 0;
    while (start > 0 && seen < n) {
        --start;
        if ((static_cast<unsigned char>(s[start]) & 0xc0) != 0x80) ++seen;
    }
    return s.substr(start);
}

// Twenty characters is the longest value that fits, -9223372036854775808. from_chars accepts
// neither leading spaces nor a plus sign, so those are refused without a test here.
std::optional<int64_t> parseInteger(const std::string& s) {
    if (s.empty() || s.size() > 20) return std::nullopt;
    int64_t v = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(first, last, v);
    // Overflow sets ec; trailing characters, as in "12x", leave ptr short of last.
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return v;
}

// Scans the whole list even after a match, since a name given twice is refused instead of one of
// its values being picked. The other parameter readers inherit this rule.
std::optional<std::string> Params::raw(const char* name) const {
    const std::string* found = nullptr;
    for (const auto& [k, v] : req_.params) {
        if (k != name) continue;
        if (found) throw BadRequest(std::string(name) + " given more than once");
        found = &v;
    }
    if (!found) return std::nullopt;
    return *found;
}

namespace {

bool isTokenChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '_';
}

}  // namespace

std::optional<std::string> Params::requestId() const {
    const std::string* v = req_.header("x-request-id");
    if (!v) return std::nullopt;
    if (v->size() < 8 || v->size() > 64 || !std::all_of(v->begin(), v->end(), isTokenChar))
        throw BadRequest("X-Request-Id must be 8-64 characters of [A-Za-z0-9-_]");
    return *v;
}

std::optional<std::string> Params::deviceProof() const {
    const std::string* v = req_.header("x-device-proof");
    if (!v) return std::nullopt;
    if (v->size() < 16 || v->size() > 128 || !std::all_of(v->begin(), v->end(), isTokenChar))
        throw BadRequest("X-Device-Proof must be 16-128 characters of [A-Za-z0-9-_]");
    return *v;
}

// Unlike the two header readers above, a malformed value does not throw: another scheme, an empty
// token or a bad character all read as no token sent.
std::optional<std::string> Params::bearerToken() const {
    const std::string* v = req_.header("authorization");
    constexpr std::string_view SCHEME = "Bearer ";
    if (!v || v->size() <= SCHEME.size() || v->compare(0, SCHEME.size(), SCHEME) != 0)
        return std::nullopt;
    std::string token = v->substr(SCHEME.size());
    if (token.size() > 128 || !std::all_of(token.begin(), token.end(), isTokenChar))
        return std::nullopt;
    return token;
}

namespace {

// -1 marks a character that is not a hex digit, which decode() takes as a failure.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decode(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // Reading past the end counts as a bad digit, so "%4" at the end fails. "%41" gives 4
            // * 16 + 1 = 65, the letter A, and i then skips both digits.
            int hi = i + 1 < in.size() ? hexValue(in[i + 1]) : -1;
            int lo = i + 2 < in.size() ? hexValue(in[i + 2]) : -1;
            if (hi < 0 || lo < 0) return false;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return true;
}

}  // namespace

// Splits before decoding, so an encoded %26 or %3D stays part of its key or value. "a=1&&b" gives
// (a, 1) and (b, empty), and "a=b=c" gives a the value "b=c". Pairs are appended to out; after a
// false return, those decoded before the bad one are still in it.
bool parseForm(std::string_view text, std::vector<std::pair<std::string, std::string>>& out) {
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        std::string key, value;
        if (!decode(pair.substr(0, eq), key)) return false;
        if (eq != std::string_view::npos && !decode(pair.substr(eq + 1), value)) return false;
        out.emplace_back(std::move(key), std::move(value));
    }
    return true;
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

// Only an absent parameter is missing; one sent with an empty value is returned as an empty
// string.
std::string Params::text(const char* name, size_t maxChars) const {
    auto v = optionalText(name, maxChars);
    if (!v) throw BadRequest(std::string("missing ") + name);
    return *v;
}

std::optional<std::string> Params::optionalText(const char* name, size_t maxChars) const {
    auto v = raw(name);
    if (!v) return std::nullopt;
    // The order matters: the byte limit refuses an oversized value before it is scanned (over 64
    // bytes for maxChars 16), and utf8Length counts correctly only once the text is known to be
    // well formed.
    if (v->size() > maxChars * 4 || !isCleanUtf8(*v) || utf8Length(*v) > maxChars) {
        throw BadRequest(std::string(name) + " must be UTF-8 text of at most " +
                         std::to_string(maxChars) + " characters");
    }
    return v;
}

}  // namespace xqs
