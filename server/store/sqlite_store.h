#pragma once
// The SQLite backend of the player store: one database file in WAL mode, a pool of read
// connections (one per concurrent read), prepared statements cached per connection. Grants go to
// one writer thread, which runs all that are waiting in one transaction (each in a savepoint of
// its own). The log is made durable by a sync thread of its own: it syncs what the batches
// committed so far wrote and then calls their grants' callers back, while the writer goes on
// with the next batch. A checkpoint thread copies the log into the database as it grows; the
// writer copies only the small rest, between batches, that lets the log start over. Nobody
// waits for the writer.

#include <condition_variable>
#include <functional>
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
    // Makes everything written to the log file (open as walFd) so far durable; throws
    // StoreError when it cannot. The default is fdatasync; tests put their own in.
    using LogSync = std::function<void(int walFd)>;

    // Opens (and if needed creates) the database; throws StoreError when it cannot.
    explicit SqliteStore(std::string path, LogSync sync = nullptr);
    ~SqliteStore() override;

    void transact(Mode mode, const std::function<void(Tx&)>& fn) override;
    void grant(std::function<void(Tx&)> fn, GrantDone done) override;
    AuditReport audit() override;
    // Called from one thread at a time (the pruner's).
    int64_t prune(const Retention& r, int batch) override;

    // The audit of a file opened read-only, without a store around it: it works on a full
    // disk, without write access, and while a server serves the file.
    static AuditReport auditFile(const std::string& path);
    // A consistent copy of the database at path into the file copy, while servers use it.
    static void backup(const std::string& path, const std::string& copy);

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
    // The one commit point: the batch is committed, or else each of its grants holds its error.
    void commitBatch(std::vector<Grant>& batch);
    void syncAndCallBack();
    // The checkpoint thread: copies the log into the database as it grows.
    void checkpointLog();
    // On the writer, between batches: copies the rest of a long log so that it starts over.
    void finishCheckpoint();

    std::string path_;
    std::mutex mutex_;  // guards idle_
    std::vector<std::unique_ptr<SqliteConnection>> idle_;

    std::unique_ptr<SqliteConnection> writerConnection_;
    std::mutex queueMutex_;  // guards queue_ and stopping_
    std::condition_variable queued_;
    std::vector<Grant> queue_;
    bool stopping_ = false;
    std::thread writer_;

    LogSync sync_;
    int walFd_ = -1;
    std::mutex doneMutex_;  // guards settled_, writerDone_ and logLost_
    std::condition_variable batchDone_;
    std::vector<Grant> settled_;  // committed or rolled back, not synced, their callers not told
    bool writerDone_ = false;
    // Why the log could not be synced. What was written after that is never called durable.
    std::exception_ptr logLost_;
    std::thread syncer_;

    std::unique_ptr<SqliteConnection> pruneConnection_;
    std::unique_ptr<SqliteConnection> checkpointConnection_;
    int dbFd_ = -1;               // the database file, synced after the checkpoint thread's copies
    std::mutex checkpointMutex_;  // guards the four below
    std::condition_variable checkpointDue_;
    // Frames in the log after the last commit, and those of them copied into the database.
    int logFrames_ = 0, logCopied_ = 0;
    // A copy that was running while the log started over may have counted the old log.
    int uncopiedFrames() const {
        return logFrames_ >= logCopied_ ? logFrames_ - logCopied_ : logFrames_;
    }
    // A thousand frames to copy, or a long log with more than the writer's small rest left.
    bool checkpointWanted() const;
    bool checkpointing_ = false, checkpointStop_ = false;
    std::thread checkpointer_;
};

}  // namespace xqs
