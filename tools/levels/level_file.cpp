/*
 * Reads a whole level file into memory for XQ::ParseLevel and puts the path before any error, so
 * callers can print the message as it stands.
 */
#include "tools/levels/level_file.h"

#include <fstream>
#include <sstream>

namespace xqcli {

std::optional<XQ::LevelError> LoadLevel(const std::string& path, XQ::Position& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return XQ::LevelError{"cannot read " + path};
    std::stringstream ss;
    ss << in.rdbuf();
    if (auto err = XQ::ParseLevel(ss.str(), out)) return XQ::LevelError{path + ": " + err->message};
    return std::nullopt;
}

}  // namespace xqcli
