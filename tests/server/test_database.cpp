/*
 * Each TestDatabase is either a SQLite file path or a newly created PostgreSQL database, chosen by
 * XQ_TEST_STORE. sql and rows pass their text to pgRun or sqliteRun, which open a connection for
 * that one call, return all values as text and throw on failure. The name_ field is filled only
 * for PostgreSQL and tells the destructor whether there is something to drop. A global test
 * environment checks before the tests that a cluster was named.
 */
#include "tests/server/test_database.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>

namespace xqtest {

namespace {

// Unset and empty variables look the same to callers, which test for empty.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The address of database name on the cluster of the maintenance address: its path replaced.
std::string withDatabase(const std::string& url, const std::string& name) {
    size_t scheme = url.find("://");
    // The search starts 3 past the scheme, beyond "://", so the slash found is the one that ends
    // the host part. Whatever follows a question mark is kept for the new address.
    size_t path = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
    if (path == std::string::npos) throw std::runtime_error("XQ_TEST_POSTGRES is not an address");
    size_t query = url.find('?', path);
    return url.substr(0, path) + "/" + name + (query == std::string::npos ? "" : url.substr(query));
}

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

Connection connect(const std::string& url) {
    // libpq hands back an object even when connecting fails; owning it before the status check
    // lets the message be read and the object freed on the throw.
    Connection c(PQconnectdb(url.c_str()), &PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect to the test cluster: ") +
                                 PQerrorMessage(c.get()));
    return c;
}

std::vector<std::vector<std::string>> pgRun(const std::string& url, const std::string& sql) {
    Connection c = connect(url);
    // Declared after the connection, the result is cleared before the connection closes.
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.c_str()), &PQclear);
    ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("SQL failed: " + std::string(PQresultErrorMessage(r.get())));
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        std::vector<std::string> row;
        // PQgetvalue gives an empty string for NULL, so NULL and empty text cannot be told apart
        // in the rows.
        for (int j = 0; j < PQnfields(r.get()); ++j) row.emplace_back(PQgetvalue(r.get(), i, j));
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<std::vector<std::string>> sqliteRun(const std::string& file, const std::string& sql) {
    sqlite3* h = nullptr;
    if (sqlite3_open(file.c_str(), &h) != SQLITE_OK) {
        // SQLite usually sets the handle even when opening fails, and it must still be closed.
        sqlite3_close(h);
        throw std::runtime_error("cannot open " + file);
    }
    std::vector<std::vector<std::string>> out;
    char* err = nullptr;
    // Without captures the lambda converts to the C callback type, so the table travels through
    // the void pointer. NULL becomes an empty string as in pgRun, and returning 0 lets the query
    // go on.
    auto collect = [](void* rows, int n, char** values, char**) {
        auto& table = *static_cast<std::vector<std::vector<std::string>>*>(rows);
        table.emplace_back();
        for (int i = 0; i < n; ++i) table.back().emplace_back(values[i] ? values[i] : "");
        return 0;
    };
    int rc = sqlite3_exec(h, sql.c_str(), collect, &out, &err);
    // The message is copied before it is freed, and stays empty when there was no error.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(h);
    if (rc != SQLITE_OK) throw std::runtime_error("SQL failed: " + msg);
    return out;
}

// Skips every case of a PostgreSQL run when there is no cluster to run it on.
class StoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // This stricter case is tested first and FAIL returns, otherwise a run that requires
        // PostgreSQL would end as merely skipped.
        if (TestDatabase::onPostgresql() && env("XQ_TEST_POSTGRES").empty() &&
            !env("XQ_TEST_POSTGRES_REQUIRED").empty()) {
            FAIL() << "XQ_TEST_POSTGRES_REQUIRED is set but XQ_TEST_POSTGRES is not: the "
                      "PostgreSQL runs would be skipped";
        }
        if (TestDatabase::onPostgresql() && env("XQ_TEST_POSTGRES").empty()) {
            GTEST_SKIP() << "XQ_TEST_STORE=postgresql but XQ_TEST_POSTGRES is not set: no "
                            "PostgreSQL cluster to run on (.ci/run starts one; so does "
                            "`bash scripts/test-postgres run CMD`)";
        }
    }
};

// Initialising this constant registers the environment before main runs the tests; googletest
// takes ownership of the object.
[[maybe_unused]] const ::testing::Environment* const STORE_ENVIRONMENT =
    ::testing::AddGlobalTestEnvironment(new StoreEnvironment);

}  // namespace

bool TestDatabase::onPostgresql() {
    return env("XQ_TEST_STORE") == "postgresql";
}

TestDatabase::TestDatabase(const TempDir& dir) : log_(dir.file("server.log")) {
    if (!onPostgresql()) {
        url_ = dir.file("game.sqlite");
        return;
    }
    std::random_device rd;
    // Random numbers keep parallel tests apart, and lower-case letters, digits and underscores
    // need no quoting in SQL.
    name_ = "xq_test_" + std::to_string(rd()) + "_" + std::to_string(rd());
    // CREATE DATABASE cannot run inside a transaction, so it is sent as a single statement.
    pgRun(env("XQ_TEST_POSTGRES"), "CREATE DATABASE " + name_);
    url_ = withDatabase(env("XQ_TEST_POSTGRES"), name_);
}

TestDatabase::~TestDatabase() {
    if (name_.empty()) return;
    try {
        // The drop goes through the maintenance address because a database cannot be dropped from
        // a connection to itself. FORCE ends sessions still open on it, and the catch keeps
        // exceptions from leaving the destructor.
        pgRun(env("XQ_TEST_POSTGRES"), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception&) {
        // A database left behind goes with the throw-away cluster.
    }
}

void TestDatabase::sql(const std::string& statements) const {
    if (onPostgresql()) {
        pgRun(url_, statements);
    } else {
        sqliteRun(url_, statements);
    }
}

std::vector<std::vector<std::string>> TestDatabase::rows(const std::string& query) const {
    // In SQLite runs url_ is a plain file path, which is why it can go straight to sqliteRun.
    return onPostgresql() ? pgRun(url_, query) : sqliteRun(url_, query);
}

}  // namespace xqtest
