/*
 * Walks the JSON node trees of the templates twice over: once to collect the asset names they use,
 * once to measure what a player can tap. Both walks go down through "children" and skip values of
 * an unexpected type, while a file that does not parse throws with its path. The collected names,
 * to which a caller may merge others, go to missingAssets, which looks them up in the sprite book,
 * the sound list and the templates folder. The functions share no state: each check loads its own
 * sprite book.
 */
#include "engine/asset_check.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/sdl_audio.h"
#include "engine/sprite_book.h"

namespace xq {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The suffix must follow at least one character: "sound" and "clickSound" match, a bare "Sound" or
// "sounds" does not.
bool named(const std::string& key, const char* lower, const char* upper) {
    std::string u(upper);
    return key == lower ||
           (key.size() > u.size() && key.compare(key.size() - u.size(), u.size(), u) == 0);
}

// Reads only the behaviour's own fields; objects nested inside it are not searched.
void behaviourNames(const json& b, AssetNames& out) {
    if (!b.is_object()) return;
    for (auto& [key, v] : b.items()) {
        if (key == "frames" && v.is_array())  // a frame animation's sprites
            for (auto& f : v)
                if (f.is_string()) out.sprites.insert(f.get<std::string>());
        if (!v.is_string()) continue;
        std::string s = v.get<std::string>();
        // An empty field names no asset, so it must not be looked up as one.
        if (s.empty()) continue;
        if (named(key, "sound", "Sound") || named(key, "clip", "Clip")) out.sounds.insert(s);
        if (named(key, "template", "Template")) out.templates.insert(s);
    }
}

void nodeNames(const json& n, AssetNames& out) {
    if (!n.is_object()) return;
    // A sprite is written either as a plain name or as an object holding "name" beside its drawing
    // settings.
    if (auto it = n.find("sprite"); it != n.end()) {
        if (it->is_string())
            out.sprites.insert(it->get<std::string>());
        else if (it->is_object() && it->contains("name") && (*it)["name"].is_string())
            out.sprites.insert((*it)["name"].get<std::string>());
    }
    if (auto it = n.find("behaviours"); it != n.end() && it->is_array())
        for (auto& b : *it) behaviourNames(b, out);
    if (auto it = n.find("children"); it != n.end() && it->is_array())
        for (auto& c : *it) nodeNames(c, out);
}

std::string px(double w, double h) {
    return std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h));
}

// Adds at most one fault per node. The path grows on the way down, so a node "ok" under "panel" is
// reported as "panel/ok".
void tapNodes(const json& n, const std::string& parent, const std::string& templateName,
              const SpriteBook& book, std::vector<TapAreaFault>& out) {
    if (!n.is_object()) return;
    std::string path = parent.empty() ? n.value("name", "") : parent + "/" + n.value("name", "");
    const bool screenWide = n.value("screenWide", false);
    // The exemption covers this node alone; its children are still visited below.
    if (n.contains("tap") && !screenWide) {
        double w = 0, h = 0;
        // A missing or malformed size leaves 0 x 0, which is then reported as an empty area.
        if (auto it = n.find("size"); it != n.end() && it->is_array() && it->size() == 2 &&
                                      (*it)[0].is_number() && (*it)[1].is_number()) {
            w = (*it)[0].get<double>();
            h = (*it)[1].get<double>();
        }
        std::string sprite, mode = "simple";
        if (auto it = n.find("sprite"); it != n.end()) {
            if (it->is_string()) sprite = it->get<std::string>();
            if (it->is_object()) {
                sprite = it->value("name", "");
                mode = it->value("mode", "simple");
            }
        }
        // Only a "simple" sprite is compared with its book size. For another mode, or a name the
        // book lacks, e stays null and only the empty-area test applies.
        const SpriteEntry* e = mode == "simple" && !sprite.empty() ? book.find(sprite) : nullptr;
        if (!(w > 0 && h > 0))
            out.push_back({templateName, path, "empty tap area (no \"size\")"});
        else if (e && (w < e->w || h < e->h))
            out.push_back({templateName, path,
                           "tap area " + px(w, h) + " smaller than its sprite \"" + sprite +
                               "\" (" + px(e->w, e->h) + ")"});
    }
    if (auto it = n.find("children"); it != n.end() && it->is_array())
        for (auto& c : *it) tapNodes(c, path, templateName, book, out);
}

}  // namespace

std::vector<TapAreaFault> tapAreaFaults(const fs::path& dir, const fs::path& spritesDir) {
    std::vector<TapAreaFault> out;
    SpriteBook book = SpriteBook::load(spritesDir);
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f);
        // Passing false makes a parse error return a discarded value, so the exception thrown
        // below can name the file. A file that cannot be opened ends there too.
        json j = json::parse(in, nullptr, false);
        if (j.is_discarded()) throw std::runtime_error(f.string() + ": not valid JSON");
        tapNodes(j, "", f.stem().string(), book, out);
    }
    return out;
}

AssetNames namesInTemplate(const fs::path& file) {
    AssetNames out;
    std::ifstream in(file);
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded()) throw std::runtime_error(file.string() + ": not valid JSON");
    nodeNames(j, out);
    return out;
}

AssetNames namesInTemplates(const fs::path& dir) {
    AssetNames out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".json") out.merge(namesInTemplate(e.path()));
    return out;
}

AssetNames missingAssets(const fs::path& assetsDir, const AssetNames& used) {
    AssetNames missing;
    SpriteBook book = SpriteBook::load(assetsDir / "sprites");
    for (auto& s : used.sprites)
        if (!book.find(s)) missing.sprites.insert(s);
    auto sounds = readSoundList(assetsDir / "sounds");
    for (auto& s : used.sounds)
        if (!sounds.count(s)) missing.sounds.insert(s);
    std::error_code ec;
    // A template's name is its file name without ".json". A path that cannot be examined counts as
    // missing rather than throwing.
    for (auto& t : used.templates)
        if (!fs::is_regular_file(assetsDir / "templates" / (t + ".json"), ec))
            missing.templates.insert(t);
    return missing;
}

}  // namespace xq
