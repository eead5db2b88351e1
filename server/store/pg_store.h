#pragma once
// The PostgreSQL backend of the player store, for several server processes on one database: a
// pool of connections, each transaction on one of them. A grant locks its player's row (SELECT
// ... FOR UPDATE) before it reads the balance, so grants of two processes on one player run one
// after the other; a grant that loses a race on a unique key (a request id answered meanwhile
// by another process, a uid registered twice) or a deadlock is run again from the start, and then
// sees what the other one committed. Grants run on threads of the store's, one per connection,
// and call back when they are committed.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/store/store.h"

namespace xqs {

class PgConnection;

class PgStore : public Store {
public:
    // Connects to url (a postgresql:// address) and creates or migrates the schema; throws
    // StoreError when it cannot. At most poolSize connections are open at once.
    PgStore(std::string url, int poolSize);
    ~PgStore() override;

    void transact(Mode mode, const std::function<void(Tx&)>& fn) override;
    void grant(std::function<void(Tx&)> fn, GrantDone done) override;
    AuditReport audit() override;
    int64_t prune(const Retention& r, int batch) override;

private:
    struct Grant {
        std::function<void(Tx&)> fn;
        GrantDone done;
    };

    std::unique_ptr<PgConnection> acquire();
    void release(std::unique_ptr<PgConnection> c);
    void discard();
    // Ends a failed transaction on c: true when c is fit for reuse, false when it was dropped.
    bool rollBack(std::unique_ptr<PgConnection>& c);
    void runGrants();

    std::string url_;
    int poolSize_;
    std::mutex mutex_;  // guards idle_ and open_
    std::condition_variable freed_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    int open_ = 0;

    std::mutex queueMutex_;  // guards queue_ and stopping_
    std::condition_variable queued_;
    std::deque<Grant> queue_;
    bool stopping_ = false;
    std::vector<std::thread> granters_;
};

// True when db names a PostgreSQL database rather than a SQLite file.
bool isPostgresUrl(const std::string& db);

// The host, port and database of a PostgreSQL address, for the log: never its password.
std::string describePostgresUrl(const std::string& url);

}  // namespace xqs
