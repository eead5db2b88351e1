#pragma once
// Reading request parameters at the edge. Each reader either returns a checked value or throws
// BadRequest, which the route table turns into a 400 answer naming the parameter.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "server/request.h"

namespace xqs {

// A refusal with its HTTP status; the route table answers it with the JSON error body.
struct HttpError : std::runtime_error {
    HttpError(int status, const std::string& what) : std::runtime_error(what), status(status) {}
    int status;
};
struct BadRequest : HttpError {
    explicit BadRequest(const std::string& what) : HttpError(400, what) {}
};

// True when s is well-formed UTF-8 without control characters.
bool isCleanUtf8(const std::string& s);
// Number of code points of a well-formed UTF-8 string.
size_t utf8Length(const std::string& s);
// The last n code points of a well-formed UTF-8 string.
std::string utf8Tail(const std::string& s, size_t n);

class Params {
public:
    explicit Params(const Request& req) : req_(req) {}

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

    // The "X-Request-Id" header: 8-64 characters of [A-Za-z0-9-_], when sent.
    std::optional<std::string> requestId() const;
    // The "X-Device-Proof" header of a registration: a secret the device made once, 16-128
    // characters of [A-Za-z0-9-_], when sent.
    std::optional<std::string> deviceProof() const;
    // The session token of "Authorization: Bearer TOKEN", when sent.
    std::optional<std::string> bearerToken() const;
    const std::string& remoteAddr() const { return req_.remoteAddr; }

private:
    std::string required(const char* name) const;
    const Request& req_;
};

// Parses a whole decimal integer ("-12", "300"); nullopt on anything else or on overflow.
std::optional<int64_t> parseInteger(const std::string& s);

}  // namespace xqs
