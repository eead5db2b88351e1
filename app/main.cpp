// The game executable: parses the command line, then checks the assets, runs a script
// headless, or opens the window (or the offscreen renderer) and runs the frame loop.
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <csignal>
#include <fstream>
#include <iostream>

#include "app/app.h"
#include "engine/asset_check.h"
#include "engine/deferred_audio.h"
#include "engine/driver.h"
#include "engine/log.h"
#include "engine/script.h"
#include "engine/sdl_audio.h"
#include "engine/sdl_renderer.h"
#include "engine/settings.h"
#include "host/host_session.h"
#include "shell/app_context.h"

namespace fs = std::filesystem;
using namespace xq;

namespace {

volatile std::sig_atomic_t gStop = 0;

// Assets: $XIANGQI_ASSETS_DIR, else next to the executable or up to three folders up
// (build/xiangqi, build/test-asan/xiangqi), else ./assets.
// The folder of the running executable: build/ for build/xiangqi.
fs::path executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

fs::path findAssets() {
    if (const char* env = std::getenv("XIANGQI_ASSETS_DIR"); env && *env) return env;
    fs::path dir = executableDir();
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
        std::error_code missing;
        if (fs::is_regular_file(dir / "assets/sprites/book.json", missing)) return dir / "assets";
    }
    return "assets";
}

// The headless loop has no window to close: SIGINT / SIGTERM end it.
class HeadlessRenderer : public Renderer {
public:
    explicit HeadlessRenderer(std::unique_ptr<SdlRenderer> inner) : inner_(std::move(inner)) {}
    void pollEvents(Engine& e) override {
        if (gStop && !e.quitRequested()) e.input().appEvent(AppEvent::Quit);
    }
    void render(Engine& e) override { inner_->render(e); }
    bool screenshot(Engine& e, const fs::path& f) override { return inner_->screenshot(e, f); }

private:
    std::unique_ptr<SdlRenderer> inner_;
};

// The native host objects of the run: the desktop host on android and ios, none on editor.
// The settings and the host session of the run live in the engine's context.
void startHost(Engine& engine, const AppOptions& options) {
    Platform platform = parsePlatform(options.platform).value_or(Platform::ANDROID);
    AppContext& ctx = AppContext::of(engine);
    ctx.settings = Settings::load({});
    engine.remoteImages().setLimits(RemoteImages::Limits::from(ctx.settings));
    ctx.session = std::make_unique<HostSession>(engine, ctx.settings, platform);
    if (AdController* ads = ctx.session->ads()) ads->Version = ctx.exchange.Version;
}

int checkAssets(const EngineConfig& config, const AppOptions& options) {
    AssetNames used = namesInTemplates(config.assetsDir / "templates");
    used.merge(RegisteredAssetNames());
    Engine engine(config);
    RegisterScenes(engine, options);
    for (auto& [scene, entry] : engine.scenes().all()) used.templates.insert(entry.templateName);
    AssetNames missing = missingAssets(config.assetsDir, used);
    for (auto& s : missing.sprites) std::cout << "missing sprite: " << s << "\n";
    for (auto& s : missing.sounds) std::cout << "missing sound: " << s << "\n";
    for (auto& s : missing.templates) std::cout << "missing template: " << s << "\n";
    std::vector<TapAreaFault> taps =
        tapAreaFaults(config.assetsDir / "templates", config.assetsDir / "sprites");
    for (auto& t : taps)
        std::cout << "tap area: " << t.templateName << ": " << t.path << ": " << t.why << "\n";
    if (!missing.empty() || !taps.empty()) return 1;
    std::cout << "assets: " << used.sprites.size() << " sprites, " << used.sounds.size()
              << " sounds, " << used.templates.size() << " templates used, all present\n";
    return 0;
}

int runScriptFile(const EngineConfig& config, const AppOptions& options) {
    std::ifstream in(options.script);
    if (!in) {
        std::cerr << "xiangqi: cannot read script " << options.script << "\n";
        return 2;
    }
    DriverOptions d;
    d.config = config;
    // A scripted run is a run of the game: it keeps the player's data (consent, account, tools)
    // in the user data folder for the next run, as the window does.
    d.temporaryUserData = false;
    d.setup = [&](Engine& e) {
        e.setRenderer(std::make_unique<SdlRenderer>(e));
        RegisterScenes(e, options);
        startHost(e, options);
    };
    d.scene = options.scene.empty() ? DefaultScene() : options.scene;
    Driver driver(std::move(d));
    // Screenshots land beside the executable (build/screenshots/...), not where the run began.
    return runScript(driver, in, options.script, executableDir(), std::cout, std::cerr);
}

// The sprites named in the scene's template: what its first frame may show.
std::vector<std::string> spritesOf(Engine& engine, const std::string& scene) {
    const SceneRegistry::Entry* entry = engine.scenes().find(scene);
    if (!entry) return {};
    std::filesystem::path file = engine.templates().locate(entry->templateName);
    if (file.empty()) return {};
    try {
        AssetNames names = namesInTemplate(file);
        return {names.sprites.begin(), names.sprites.end()};
    } catch (const std::exception&) {
        return {};  // a bad template is the scene load's to report
    }
}

int runGame(const EngineConfig& config, const AppOptions& options) {
    Engine engine(config);
    // The scenes first: the window's renderer decodes the first scene's pictures while it opens.
    RegisterScenes(engine, options);
    startHost(engine, options);
    std::string scene = options.scene.empty() ? DefaultScene() : options.scene;
    if (options.headless) {
        std::signal(SIGINT, [](int) { gStop = 1; });
        std::signal(SIGTERM, [](int) { gStop = 1; });
        engine.setRenderer(
            std::make_unique<HeadlessRenderer>(std::make_unique<SdlRenderer>(engine)));
    } else {
        SdlRendererOptions r;
        r.window = true;
        r.width = 540, r.height = 960;
        r.decodeAhead = spritesOf(engine, scene);
        engine.setRenderer(std::make_unique<SdlRenderer>(engine, r));
        // The device opens beside the first frames, not before them; the window (and the
        // video subsystem) is up first, so SDL is initialised by one thread at a time.
        engine.setAudio(std::make_unique<DeferredAudio>(
            [sounds = config.assetsDir / "sounds"] { return makeAudio(sounds); }));
    }
    if (!engine.loadScene(scene)) return 1;
    engine.run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // A screen's pictures and textures come and go in pieces of megabytes: mapped on their
    // own, each goes back to the system when freed, and the resident memory follows what the
    // caches hold instead of staying at the heap's highest mark (glibc would raise the mark for
    // mapping to the largest piece freed, and keep the next ones in the heap).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    AppOptions options;
    try {
        options = parseAppOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "xiangqi: " << e.what() << "\n" << appUsage();
        return 2;
    }
    if (options.help) {
        std::cout << appUsage();
        return 0;
    }
    EngineConfig config;
    config.assetsDir = findAssets();
    try {
        if (options.checkAssets) return checkAssets(config, options);
        if (!options.script.empty()) return runScriptFile(config, options);
        return runGame(config, options);
    } catch (const std::exception& e) {
        std::cerr << "xiangqi: " << e.what() << "\n";
        return 1;
    }
}
