/*
 * Looks settings up in four separate layers, each a map from key to text. The file and environment
 * loaders each empty and refill their own layer, and nothing is merged: find() settles precedence
 * on every lookup. So the loaders may run in either order, and running one again leaves the other
 * layers alone.
 */
#include "engine/settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/log.h"

extern char** environ;

namespace xq {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view ENV_PREFIX = "XIANGQI_";
}

fs::path Settings::defaultFile() {
    fs::path base;
    // A variable set to an empty string counts as unset, here and for HOME.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = fs::path(h) / ".config";
    } else {
        base = fs::temp_directory_path();
    }
    return base / "xiangqi" / "xiangqi.json";
}

std::string Settings::environmentName(const std::string& key) {
    std::string out(ENV_PREFIX);
    for (unsigned char c : key) out += std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_';
    return out;
}

bool Settings::loadFile(const fs::path& file) {
    file_.clear();
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // An empty file passes this test and is turned down below, as empty text is no JSON.
    if (!in) {
        logWarning("settings: cannot read " + file.string() + "; using defaults");
        return false;
    }
    auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        logWarning("settings: " + file.string() + " is not a JSON object; using defaults");
        return false;
    }
    // Filled aside and moved in at the end, so one bad value after ten good keys leaves the layer
    // empty, not half read.
    Values read;
    for (const auto& [key, value] : doc.items()) {
        if (value.is_string()) {
            read[key] = value.get<std::string>();
        } else if (value.is_number() || value.is_boolean()) {
            read[key] = value.dump();
        } else {
            logWarning("settings: " + file.string() + ": \"" + key +
                       "\" must be text, a number or true/false; using defaults");
            return false;
        }
    }
    file_ = std::move(read);
    return true;
}

void Settings::loadEnvironment(char** envp) {
    environment_.clear();
    for (char** e = envp ? envp : environ; e && *e; ++e) {
        std::string_view entry(*e);
        auto eq = entry.find('=');
        if (eq == std::string_view::npos || entry.substr(0, ENV_PREFIX.size()) != ENV_PREFIX)
            continue;
        // The prefix holds no '=', so eq is at least its length and the subtraction above cannot
        // wrap. Only the first '=' splits: XIANGQI_SERVER_URL=a=b gives server_url the value
        // "a=b".
        std::string key;
        for (char c : entry.substr(ENV_PREFIX.size(), eq - ENV_PREFIX.size()))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!key.empty()) environment_[key] = std::string(entry.substr(eq + 1));
    }
}

std::optional<std::string> Settings::find(const std::string& key) const {
    // The first layer holding the key wins, even when its value is empty.
    for (const Values* layer : {&overrides_, &environment_, &file_, &defaults_}) {
        if (auto it = layer->find(key); it != layer->end()) return it->second;
    }
    return std::nullopt;
}

int Settings::getInt(const std::string& key, int def) const {
    auto v = find(key);
    if (!v) return def;
    int n = 0;
    auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    // The whole text must be the number: "12px", "1.5", "+3" and values too big for an int give
    // def.
    return ec == std::errc() && ptr == v->data() + v->size() ? n : def;
}

Settings Settings::load(Values defaults, const Values& overrides) {
    Settings s(std::move(defaults));
    s.loadFile(defaultFile());
    s.loadEnvironment();
    for (const auto& [k, v] : overrides) s.set(k, v);
    return s;
}

}  // namespace xq
