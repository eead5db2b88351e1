#pragma once
// The PostgreSQL backend of the player store, for several server processes on one database: a
// pool of connections, each transaction on one of them. A grant locks its player's row (SELECT
// ... FOR UPDATE) before it reads the balance, so grants of two processes on one player run one
// after the other; a grant that loses a race on a unique key (a request id answered meanwhile
// by another process, a uid registered twice) or a deadlock is run again from the start, and then
// sees what the other one committed.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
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
    AuditReport audit() override;

private:
    std::unique_ptr<PgConnection> acquire();
    void release(std::unique_ptr<PgConnection> c);
    void discard();

    std::string url_;
    int poolSize_;
    std::mutex mutex_;  // guards idle_ and open_
    std::condition_variable freed_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    int open_ = 0;
};

// True when db names a PostgreSQL database rather than a SQLite file.
bool isPostgresUrl(const std::string& db);

// The host, port and database of a PostgreSQL address, for the log: never its password.
std::string describePostgresUrl(const std::string& url);

}  // namespace xqs
