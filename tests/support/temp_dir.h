// A fresh temporary folder for a test, unique to it (mkdtemp), removed with everything in it
// when the guard goes out of scope, so tests running side by side never share a file.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace xqtest {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "xq-test") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    operator std::filesystem::path() const { return path_; }

private:
    std::string path_;
};

}  // namespace xqtest
