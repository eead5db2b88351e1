// The record reader and the login answer reader on any server answer: a record or nothing,
// never an exception or a crash.
#include <cstdint>

#include "account/user_entity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)xq::readUserEntity(text);
    (void)xq::readLoginAnswer(text);
    return 0;
}
