// The system clipboard behind a seam: the window's (SDL's clipboard) in a windowed run, a
// clipboard of the engine's own otherwise (headless runs and tests), which keeps the text.
#pragma once

#include <string>

namespace xq {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Puts text on the clipboard; false (logged) when the system refuses it.
    virtual bool setText(const std::string& text) = 0;
    virtual std::string text() const = 0;
};

class MemoryClipboard : public Clipboard {
public:
    bool setText(const std::string& text) override {
        text_ = text;
        return true;
    }
    std::string text() const override { return text_; }

private:
    std::string text_;
};

// SDL's clipboard; needs SDL's video subsystem, which the window has started.
class SdlClipboard : public Clipboard {
public:
    bool setText(const std::string& text) override;
    std::string text() const override;
};

}  // namespace xq
