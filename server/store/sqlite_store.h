#pragma once
// The SQLite backend of the player store: one database file in WAL mode, a pool of read
// connections (one per concurrent read), prepared statements cached per connection. Grants go to
// one writer thread, which runs all that are waiting in one transaction (each in a savepoint of
// its own) and one sync, and lets each caller go on only once its batch is durable. Waking the
// callers is a thread's work of its own, so the writer goes on to the next batch meanwhile.

#include <condition_variable>
#include <deque>
#include <exception>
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
    AuditReport audit() override;

private:
    // One caller's grant; the writer wakes that caller alone once its batch is durable.
    struct Grant {
        const std::function<void(Tx&)>* fn;
        std::exception_ptr error;
        bool done = false;
        std::condition_variable committed;
    };

    std::unique_ptr<SqliteConnection> acquire();
    void release(std::unique_ptr<SqliteConnection> c);
    void write();
    void commitBatch(std::vector<Grant*>& batch);
    void wakeCommitted();

    std::string path_;
    std::mutex mutex_;  // guards idle_
    std::vector<std::unique_ptr<SqliteConnection>> idle_;

    std::unique_ptr<SqliteConnection> writerConnection_;
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::deque<Grant*> queue_;
    bool stopping_ = false;
    std::thread writer_;

    std::mutex doneMutex_;  // guards each Grant's done, committed_ and writerDone_
    std::condition_variable batchDone_;
    std::vector<Grant*> committed_;  // durable, their callers not woken yet
    bool writerDone_ = false;
    std::thread waker_;
};

}  // namespace xqs
