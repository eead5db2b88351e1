// The result of an ad request, delivered to callers as its name, and the banner placement.
#pragma once

#include <optional>
#include <string>

namespace xq {

enum class ADSTATE : int { NONE = 0, SHOW = 1, FAILED = 2, LOADING = 3, CLOSE = 4, ABANDON = 5 };
enum class ADALIGN : int { TOP = 0, BOTTOM = 1, CUSTOM_TOP = 2, CUSTOM_BOTTOM = 3 };

std::string ToName(ADSTATE s);
std::string ToName(ADALIGN a);

struct E {
    // The member named exactly str (case-sensitive); nullopt for any other text.
    template <class T>
    static std::optional<T> ToEnum(const std::string& str);
};

template <>
std::optional<ADSTATE> E::ToEnum<ADSTATE>(const std::string& str);
template <>
std::optional<ADALIGN> E::ToEnum<ADALIGN>(const std::string& str);

}  // namespace xq
