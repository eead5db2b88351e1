#pragma once
// The SQLite backend of the player store: one database file in WAL mode, a pool of read
// connections (one per concurrent read), prepared statements cached per connection. Grants go to
// one writer thread, which runs all that are waiting in one transaction (each in a savepoint of
// its own) and one sync. Nobody waits for the writer: each grant's caller is called back once
// its batch is durable, by a thread of its own, so the writer goes on to the next batch
// meanwhile.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/store/store.h"

namespace xqs {

class SqliteConnection;

class SqliteStore : public Store {
public:
    // Opens (and if needed creates) the database; throws StoreError when it cannot.
    explicit SqliteStore(std::string path);
    ~SqliteStore() override;

    void transact(Mode mode, const std::function<void(Tx&)>& fn) override;
    void grant(std::function<void(Tx&)> fn, GrantDone done) override;
    AuditReport audit() override;

private:
    // One queued grant and whom to tell once its batch is settled.
    struct Grant {
        std::function<void(Tx&)> fn;
        GrantDone done;
        std::exception_ptr error;
    };

    std::unique_ptr<SqliteConnection> acquire();
    void release(std::unique_ptr<SqliteConnection> c);
    void write();
    // The one commit point: the batch is durable, or else each of its grants holds its error.
    void commitBatch(std::vector<Grant>& batch);
    void callBack();

    std::string path_;
    std::mutex mutex_;  // guards idle_
    std::vector<std::unique_ptr<SqliteConnection>> idle_;

    std::unique_ptr<SqliteConnection> writerConnection_;
    std::mutex queueMutex_;  // guards queue_ and stopping_
    std::condition_variable queued_;
    std::vector<Grant> queue_;
    bool stopping_ = false;
    std::thread writer_;

    std::mutex doneMutex_;  // guards settled_ and writerDone_
    std::condition_variable batchDone_;
    std::vector<Grant> settled_;  // committed or rolled back, their callers not told yet
    bool writerDone_ = false;
    std::thread caller_;
};

}  // namespace xqs
