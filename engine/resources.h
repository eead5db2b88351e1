// Text resources by name ("canju12", "text", "names"). A file of that name in the user data
// folder's Resources/ overrides the shipped one under assets/.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace xq {

class Resources {
public:
    Resources(std::filesystem::path assetsDir, std::filesystem::path userDataDir);
    // Adds a shipped folder searched after the ones already known (assets/ comes first).
    void addDir(std::filesystem::path dir);
    // The text of the resource, or nothing when no file of that name exists. The name may
    // carry its extension; without one, ".json" and ".txt" are tried. Names that climb out of
    // the folders ("..", absolute paths) are refused.
    std::optional<std::string> text(const std::string& name) const;
    // The file the name resolves to, or an empty path.
    std::filesystem::path locate(const std::string& name) const;
    std::filesystem::path overrideDir() const { return overrideDir_; }

private:
    std::filesystem::path overrideDir_;
    std::vector<std::filesystem::path> dirs_;
};

// The user data folder: $XIANGQI_DATA_DIR, else $XDG_DATA_HOME/xiangqi, else
// ~/.local/share/xiangqi.
std::filesystem::path defaultUserDataDir();

}  // namespace xq
