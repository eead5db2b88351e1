#pragma once
// The SQLite backend of the player store: one database file in WAL mode, a pool of connections
// (one per concurrent request), prepared statements cached per connection.

#include <memory>
#include <mutex>
#include <string>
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
    std::unique_ptr<SqliteConnection> acquire();
    void release(std::unique_ptr<SqliteConnection> c);

    std::string path_;
    std::mutex mutex_;       // guards idle_
    std::mutex grantMutex_;  // one grant at a time
    std::vector<std::unique_ptr<SqliteConnection>> idle_;
};

}  // namespace xqs
