/*
 * Translates the two ad enums to and from text through one constant table per enum. ToName scans a
 * table by value and ToEnum scans the same table by text, so a row added once serves both
 * directions.
 */
#include "host/ad_state.h"

#include <array>
#include <utility>

namespace xq {

namespace {

// The row count is part of the type: a new enumerator needs both a row and a larger count.
constexpr std::array<std::pair<ADSTATE, const char*>, 6> kStates{{{ADSTATE::NONE, "NONE"},
                                                                  {ADSTATE::SHOW, "SHOW"},
                                                                  {ADSTATE::FAILED, "FAILED"},
                                                                  {ADSTATE::LOADING, "LOADING"},
                                                                  {ADSTATE::CLOSE, "CLOSE"},
                                                                  {ADSTATE::ABANDON, "ABANDON"}}};
constexpr std::array<std::pair<ADALIGN, const char*>, 4> kAligns{
    {{ADALIGN::TOP, "TOP"},
     {ADALIGN::BOTTOM, "BOTTOM"},
     {ADALIGN::CUSTOM_TOP, "CUSTOM_TOP"},
     {ADALIGN::CUSTOM_BOTTOM, "CUSTOM_BOTTOM"}}};

template <class T, size_t N>
std::string nameOf(const std::array<std::pair<T, const char*>, N>& table, T v) {
    for (auto& [value, name] : table)
        if (value == v) return name;
    // A value without a row, such as one cast from the int 9, ends here instead of failing.
    return "";
}

template <class T, size_t N>
std::optional<T> valueOf(const std::array<std::pair<T, const char*>, N>& table,
                         const std::string& s) {
    // Comparing a std::string with the const char* compares characters, not pointers.
    for (auto& [value, name] : table)
        if (s == name) return value;
    return std::nullopt;
}

}  // namespace

std::string ToName(ADSTATE s) {
    return nameOf(kStates, s);
}
std::string ToName(ADALIGN a) {
    return nameOf(kAligns, a);
}

template <>
std::optional<ADSTATE> E::ToEnum<ADSTATE>(const std::string& str) {
    return valueOf(kStates, str);
}
template <>
std::optional<ADALIGN> E::ToEnum<ADALIGN>(const std::string& str) {
    return valueOf(kAligns, str);
}

}  // namespace xq
