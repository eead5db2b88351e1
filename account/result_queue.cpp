/*
 * Holds an ordered list of entries in memory and mirrors it as one JSON text under a single store
 * key. The constructor reads that text once; from then on the vector is the authority, and push,
 * drop and clear rewrite the whole text through save. encode and decode must stay exact
 * counterparts, since what one run writes the next one reads.
 */
#include "account/result_queue.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/store.h"

namespace xq {

using json = nlohmann::json;

ResultQueue::ResultQueue(KeyValueStore& store, std::string key)
    : store_(store), key_(std::move(key)) {
    const std::string text = store_.getString(key_, "");
    if (text.empty()) return;
    // All or nothing: one malformed entry discards the whole list, and the unreadable text stays
    // in the store until the next save overwrites it.
    if (auto entries = decode(text)) {
        entries_ = std::move(*entries);
    } else {
        logError("account: the kept results under " + key_ + " cannot be read; starting empty");
    }
}

void ResultQueue::push(Entry entry) {
    entries_.push_back(std::move(entry));
    save();
}

void ResultQueue::drop(const std::string& id) {
    auto n = std::erase_if(entries_, [&](const Entry& e) { return e.id == id; });
    if (n) save();
}

void ResultQueue::clear() {
    entries_.clear();
    save();
}

bool ResultQueue::contains(const std::string& id) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.id == id; });
}

void ResultQueue::save() {
    store_.setString(key_, entries_.empty() ? "" : encode(entries_));
}

std::string ResultQueue::encode(const std::vector<Entry>& entries) {
    json all = json::array();
    for (const Entry& e : entries) {
        // Must start as an explicit array: an empty form then dumps as [], whereas a null would be
        // rejected by decode.
        json form = json::array();
        for (const auto& [name, value] : e.form) form.push_back({name, value});
        all.push_back({{"id", e.id}, {"form", std::move(form)}});
    }
    return all.dump();
}

std::optional<std::vector<ResultQueue::Entry>> ResultQueue::decode(const std::string& text) {
    // With exceptions off, a syntax error yields a discarded value, which the array test below
    // turns away too.
    json all = json::parse(text, nullptr, false);
    if (!all.is_array()) return std::nullopt;
    std::vector<Entry> entries;
    for (const json& e : all) {
        if (!e.is_object() || !e.contains("id") || !e["id"].is_string() || !e.contains("form") ||
            !e["form"].is_array())
            return std::nullopt;
        Entry entry{e["id"].get<std::string>(), {}};
        for (const json& pair : e["form"]) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                !pair[1].is_string())
                return std::nullopt;
            entry.form.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
        if (entry.id.empty()) return std::nullopt;
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace xq
