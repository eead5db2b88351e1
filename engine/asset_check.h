// Finds asset names that are used but not provided: sprites missing from the sprite book,
// sounds missing from sounds.json, templates missing from assets/templates.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace xq {

struct AssetNames {
    std::set<std::string> sprites, sounds, templates;
    void merge(const AssetNames& o) {
        sprites.insert(o.sprites.begin(), o.sprites.end());
        sounds.insert(o.sounds.begin(), o.sounds.end());
        templates.insert(o.templates.begin(), o.templates.end());
    }
    bool empty() const { return sprites.empty() && sounds.empty() && templates.empty(); }
};

// Names used by the templates in dir: node sprites, a frame animation's "frames", and behaviour
// fields named "sound", "clip" or "template" (or ending in "Sound", "Clip", "Template"). Throws
// std::runtime_error naming a template that is not valid JSON.
AssetNames namesInTemplates(const std::filesystem::path& templatesDir);
// The same names in one template file.
AssetNames namesInTemplate(const std::filesystem::path& file);

// The names of used that assetsDir does not provide.
AssetNames missingAssets(const std::filesystem::path& assetsDir, const AssetNames& used);

// A node a player can press (it names a "tap" handler) whose tap area ("size", in px) is empty
// or smaller than the sprite drawn for it, so a finger on what it sees may press nothing.
struct TapAreaFault {
    std::string templateName, path, why;
};
// Every such node in the templates of templatesDir, sprites measured in the book of spritesDir.
// Screen-wide tap items are exempt: their area is the screen.
std::vector<TapAreaFault> tapAreaFaults(const std::filesystem::path& templatesDir,
                                        const std::filesystem::path& spritesDir);

}  // namespace xq
