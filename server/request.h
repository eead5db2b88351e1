#pragma once
// One HTTP request as the handlers see it, independent of the transport that read it: the
// decoded query and form parameters in order, the headers by lower-case name, the peer address.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace xqs {

struct Request {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> params;
    std::unordered_map<std::string, std::string> headers;  // keys lower-case
    std::string remoteAddr;

    const std::string* header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? nullptr : &it->second;
    }
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;  // any more header lines
};

// Appends the pairs of "a=1&b=x%20y" (a query string or a form body), percent- and
// plus-decoded. False when an escape is malformed.
bool parseForm(std::string_view text, std::vector<std::pair<std::string, std::string>>& out);

}  // namespace xqs
