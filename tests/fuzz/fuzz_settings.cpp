// The settings file reader on any file: read or refused as a whole (the defaults stay), never
// an exception or a crash; an integer setting reads as the integer or the default.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/settings.h"
#include "tests/fuzz/fuzz_temp_dir.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xq::setLogSink([](xq::LogLevel, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = xqfuzz::tempDir() / "xiangqi.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    xq::Settings settings({{"server_url", "http://127.0.0.1:1"}});
    const bool read = settings.loadFile(file);
    auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (!doc.is_object()) {
        if (read || settings.get("server_url") != "http://127.0.0.1:1") std::abort();
        return 0;
    }
    for (const auto& [key, value] : doc.items()) {
        if (settings.find(key).has_value() != (read || key == "server_url")) std::abort();
        (void)settings.getInt(key, -1);
    }
    return 0;
}
