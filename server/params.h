#pragma once
// Reading request parameters at the edge. Each reader either returns a checked value or throws
// BadRequest, which the route table turns into a 400 answer naming the parameter.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace httplib {
struct Request;
}

namespace xqs {

struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// True when s is well-formed UTF-8 without control characters.
bool isCleanUtf8(const std::string& s);
// Number of code points of a well-formed UTF-8 string.
size_t utf8Length(const std::string& s);
// The last n code points of a well-formed UTF-8 string.
std::string utf8Tail(const std::string& s, size_t n);

class Params {
public:
    explicit Params(const httplib::Request& req) : req_(req) {}

    // An account id: 1-128 characters of letters, digits and "-_.:@".
    std::string uid(const char* name = "uid") const;
    // "0" or "1".
    bool flag(const char* name) const;
    // A decimal integer within [min, max].
    int64_t integer(const char* name, int64_t min, int64_t max) const;
    // Clean UTF-8 text of at most maxChars code points (and 4 bytes each).
    std::string text(const char* name, size_t maxChars) const;
    std::optional<std::string> optionalText(const char* name, size_t maxChars) const;
    // The raw value, unchecked, when present once.
    std::optional<std::string> raw(const char* name) const;

private:
    std::string required(const char* name) const;
    const httplib::Request& req_;
};

// Parses a whole decimal integer ("-12", "300"); nullopt on anything else or on overflow.
std::optional<int64_t> parseInteger(const std::string& s);

}  // namespace xqs
