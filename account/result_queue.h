// ResultQueue: the results of play (a won endgame, a match's result and its payout) that the
// server has not answered yet, oldest first, kept in the local store so that neither a server
// away nor a closed game loses one. Each keeps the request id and the form it was first sent
// with: the server applies a request id once and answers a repeat with what it answered first,
// so the same result may go as often as it takes. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/http.h"

namespace xq {

class KeyValueStore;

class ResultQueue {
public:
    struct Entry {
        std::string id;
        HttpService::Params form;
    };

    // The queue kept under key of store; unreadable text (logged) reads as an empty queue.
    ResultQueue(KeyValueStore& store, std::string key);

    // Appends entry and stores the queue before it returns.
    void push(Entry entry);
    // Removes the entry of request id, if kept.
    void drop(const std::string& id);
    void clear();

    const Entry* front() const { return entries_.empty() ? nullptr : &entries_.front(); }
    bool contains(const std::string& id) const;
    const Entry& at(size_t i) const { return entries_[i]; }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }

    // The stored text of entries, and back; none when text is not a queue.
    static std::string encode(const std::vector<Entry>& entries);
    static std::optional<std::vector<Entry>> decode(const std::string& text);

private:
    void save();

    KeyValueStore& store_;
    std::string key_;
    std::vector<Entry> entries_;
};

}  // namespace xq
