/*
 * Turns numbers into the names and short texts screens show and draws random strings; none of
 * these functions touches the fields of Exchange, so they can run in any order.
 */
#include "shell/exchange.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace xq {

// Bounds are inclusive and tested upwards: 10 is "rank1", 11 is "rank2", 301 is "rank7".
std::string Exchange::GetPlayerRank(int p) {
    if (p <= 10) return "rank1";
    if (p <= 50) return "rank2";
    if (p <= 100) return "rank3";
    if (p <= 150) return "rank4";
    if (p <= 200) return "rank5";
    if (p <= 300) return "rank6";
    return "rank7";
}

std::string Exchange::GetPlayerName(int p) {
    static const char* const names[] = {
        "青空栀浅", "川上",      "念卿",         "风雪漫长安", "千鸢锁画", "风渐隐", "予墨",
        "破尘",     "春深",      "琉璃月丶",     "执扇问佳人", "终成欢",   "花狂",   "取苍穹一隅",
        "清欢百味", "北岸&初晴", "梦醒心亦碎丶", "吟旧人",     "凉笙墨染", "与君赋"};
    // 20 is the length of names; change the two together, or the index can pass the end.
    if (p < 1 || p > 20) return "";
    return names[p - 1];
}

// Taking 1 off first keeps the last level of a page on it: 25 gives 24 / 25 + 1 = 1, 26 gives 2.
// The clamp turns 101, which computes to 5, into 4.
int Exchange::GetCanJuMap(int canju) {
    return std::clamp((canju - 1) / LEVELS_PER_MAP + 1, 1, LAST_LEVEL / LEVELS_PER_MAP);
}

// Integer division drops the remainder, so 1239999 reads 123万.
std::string Exchange::GetDouSimple(int dou) {
    if (dou >= 100000000) return std::to_string(dou / 100000000) + "亿";
    if (dou >= 1000000) return std::to_string(dou / 10000) + "万";
    return std::to_string(dou);
}

std::string Exchange::GetChineseWord(int num) {
    static const char* const digits[] = {"一", "二", "三", "四", "五",
                                         "六", "七", "八", "九", "十"};
    if (num >= 1 && num <= 10) return digits[num - 1];
    if (num >= 11 && num <= 19) return std::string("十") + digits[num - 11];
    if (num == 20) return "二十";
    if (num >= 21 && num <= 29) return std::string("二十") + digits[num - 21];
    return "";
}

std::string Exchange::GetRandomString(int length, bool useNum, bool useLow, bool useUpp,
                                      bool useSpe, const std::string& custom) {
    // A fresh generator seeded from 4 bytes of the OS random source.
    uint32_t seed = 0;
    if (getentropy(&seed, sizeof seed) != 0) seed = std::random_device{}();
    std::mt19937 gen(seed);
    // The character set.
    std::string set = custom;
    if (useNum) set += "0123456789";
    if (useLow) set += "abcdefghijklmnopqrstuvwxyz";
    if (useUpp) set += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (useSpe) set += "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    // length characters, uniformly from the whole set.
    std::string out;
    if (set.empty() || length <= 0) return out;
    // The upper bound is inclusive, and size() - 1 would wrap on an empty set, hence the check
    // above. A character that custom shares with a chosen class counts twice: custom "0" with
    // useNum gives '0' 2 chances in 11.
    std::uniform_int_distribution<size_t> pick(0, set.size() - 1);
    for (int i = 0; i < length; ++i) out += set[pick(gen)];
    return out;
}

}  // namespace xq
