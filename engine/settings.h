// Settings of the running program: one JSON file in the user config folder, overridden by
// XIANGQI_* environment variables, overridden in turn by explicit values (command-line flags).
// Keys are lower-case words joined by "_" ("server_url"); the environment name of a key is the
// key upper-cased behind "XIANGQI_" ("XIANGQI_SERVER_URL"). Values are text; a bad file is one
// log line and the defaults, never a stop. Knows nothing of the game that reads it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace xq {

class Settings {
public:
    using Values = std::map<std::string, std::string>;

    explicit Settings(Values defaults = {}) : defaults_(std::move(defaults)) {}

    // <XDG_CONFIG_HOME or ~/.config>/xiangqi/xiangqi.json
    static std::filesystem::path defaultFile();
    // "server_url" → "XIANGQI_SERVER_URL".
    static std::string environmentName(const std::string& key);

    // Reads a flat JSON object of strings, numbers and booleans. A missing file is no error;
    // an unreadable one logs why and leaves the file layer empty. False when it was unreadable.
    bool loadFile(const std::filesystem::path& file);
    // Takes every XIANGQI_* variable of envp (the process environment when null).
    void loadEnvironment(char** envp = nullptr);
    // An explicit value wins over the file and the environment.
    void set(const std::string& key, std::string value) { overrides_[key] = std::move(value); }

    std::optional<std::string> find(const std::string& key) const;
    std::string get(const std::string& key, const std::string& def = "") const {
        return find(key).value_or(def);
    }
    // Integer value, def when absent or not an integer.
    int getInt(const std::string& key, int def) const;

    // Defaults, then defaultFile(), then the environment, then overrides.
    static Settings load(Values defaults, const Values& overrides = {});

private:
    Values defaults_, file_, environment_, overrides_;
};

}  // namespace xq
