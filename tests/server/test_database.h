#pragma once
// The database a server test runs on. The server tests run twice: on a SQLite file in the
// test's folder, and, when XQ_TEST_STORE is "postgresql", on a fresh database of their own in
// the PostgreSQL cluster that XQ_TEST_POSTGRES names (a postgresql:// address of its
// maintenance database), dropped again when the guard goes out of scope. Without a cluster the
// PostgreSQL runs are skipped, saying why.

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace xqtest {

class TestDatabase {
public:
    explicit TestDatabase(const TempDir& dir);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // True in the runs on PostgreSQL.
    static bool onPostgresql();

    // What the server's --db takes.
    const std::string& url() const { return url_; }
    // Where the server's log goes.
    const std::string& logFile() const { return log_; }

    // Runs statements on the database, as an operator would from its shell; throws on an error.
    void sql(const std::string& statements) const;
    // The rows of a query, each value as text.
    std::vector<std::vector<std::string>> rows(const std::string& query) const;

private:
    std::string url_, log_, name_;
};

}  // namespace xqtest
