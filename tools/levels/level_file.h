// Level files on disk; the format itself is rules/level.h.
#pragma once

#include <optional>
#include <string>

#include "rules/level.h"

namespace xqcli {

// Reads the level file at path; the error names the file, then the entry and the field.
std::optional<XQ::LevelError> LoadLevel(const std::string& path, XQ::Position& out);

}  // namespace xqcli
