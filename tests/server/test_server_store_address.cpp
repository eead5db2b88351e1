// Which store a --db value picks, and what the log may say of a PostgreSQL address: its host,
// port and database, never a password in whatever place the address carries one.

#include <gtest/gtest.h>

#include "server/store/pg_store.h"

namespace {

TEST(StoreAddress, TheLogSeesHostAndDatabaseOnly) {
    struct Case {
        const char* url;
        const char* shown;
    };
    const Case cases[] = {
        {"postgresql://player:pw-secret@db.example:5433/game", "postgresql db.example:5433/game"},
        {"postgres://player:pw-secret@db.example/game", "postgresql db.example/game"},
        {"postgresql:///game?host=/run/pg&user=player&password=pw-secret",
         "postgresql /run/pg/game"},
        {"postgresql://player:pw-secret@[", "postgresql (an address that does not parse)"},
    };
    for (const Case& c : cases) {
        std::string shown = xqs::describePostgresUrl(c.url);
        EXPECT_EQ(shown, c.shown) << c.url;
        EXPECT_EQ(shown.find("pw-secret"), std::string::npos) << c.url;
    }
}

TEST(StoreAddress, OnlyAPostgresqlSchemePicksPostgresql) {
    EXPECT_TRUE(xqs::isPostgresUrl("postgresql://h/db"));
    EXPECT_TRUE(xqs::isPostgresUrl("postgres://h/db"));
    for (const char* file : {"game.sqlite", "/data/postgresql://x", "./postgres://db", ""})
        EXPECT_FALSE(xqs::isPostgresUrl(file)) << file;
}

}  // namespace
