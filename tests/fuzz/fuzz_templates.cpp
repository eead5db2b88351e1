// The template reader on any file: a tree or a TemplateError, never another exception or a
// crash, and nothing of a refused tree stays in the scene.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "engine/driver.h"
#include "engine/log.h"
#include "engine/templates.h"
#include "tests/fuzz/fuzz_temp_dir.h"

namespace {

xq::Driver& driver() {
    static xq::Driver d([] {
        xq::DriverOptions o;
        o.config.assetsDir = XQ_ASSETS_DIR;
        return o;
    }());
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xq::setLogSink([](xq::LogLevel, const std::string&) {});
    driver();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path dir = xqfuzz::tempDir();
    {
        std::ofstream out(dir / "fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    xq::Driver& d = driver();
    xq::Node* root = d.engine().root();
    const size_t before = root->childCount();
    // A fresh reader each time: the engine's own keeps what it parsed.
    xq::Templates templates(d.engine(), {dir});
    try {
        templates.instantiate("fuzz")->destroy();
    } catch (const xq::TemplateError&) {
    }
    d.frames(1);
    if (root->childCount() != before) std::abort();
    return 0;
}
