/*
 * Finds resource files by name, first in the user's override folder, then in the asset folders in
 * the order they were added, and reads them whole. A refused name and a missing file look the same
 * to callers: an empty path or nullopt.
 */
#include "engine/resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace xq {

namespace fs = std::filesystem;

Resources::Resources(fs::path assetsDir, fs::path userDataDir)
    : overrideDir_(userDataDir / "Resources"), dirs_{std::move(assetsDir)} {}

void Resources::addDir(fs::path dir) {
    dirs_.push_back(std::move(dir));
}

static bool safeName(const std::string& name) {
    if (name.empty() || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    fs::path p(name);
    if (p.is_absolute()) return false;
    // Compares whole path parts, so "a..b" passes while "a/../b" is refused.
    for (auto& part : p)
        if (part == "..") return false;
    return true;
}

fs::path Resources::locate(const std::string& name) const {
    if (!safeName(name)) return {};
    std::vector<fs::path> all{overrideDir_};
    all.insert(all.end(), dirs_.begin(), dirs_.end());
    // The folder outranks the extension: for "x", an override "x.txt" wins over an asset "x.json".
    for (auto& dir : all)
        for (const char* ext : {"", ".json", ".txt"}) {
            fs::path f = dir / (name + ext);
            std::error_code ec;
            if (fs::is_regular_file(f, ec)) return f;
        }
    return {};
}

std::optional<std::string> Resources::text(const std::string& name) const {
    fs::path f = locate(name);
    if (f.empty()) return std::nullopt;
    std::ifstream in(f, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path defaultUserDataDir() {
    // A variable set to an empty string counts as unset, and the next choice is tried.
    if (const char* d = std::getenv("XIANGQI_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "xiangqi";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local/share/xiangqi";
    return fs::temp_directory_path() / "xiangqi";
}

}  // namespace xq
