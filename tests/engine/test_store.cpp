/*
 * Checks that a key-value store in an SQLite file keeps its values across reopening, and that an
 * unusable file is set aside for a new one. Inner scopes close one store before the next opens the
 * same path, so the later reads come from the file and not from memory. The tests with a bad file
 * catch the log lines written while the store is constructed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "engine/store.h"
#include "tests/support/temp_dir.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
protected:
    TempDir tmp{"xq-store"};
    fs::path dir = tmp;
    // Built from dir, which is built from tmp, so the three must keep this order.
    fs::path file = dir / "store.sqlite3";
};

TEST_F(StoreTest, ValuesSurviveReopen) {
    {
        KeyValueStore s(file);
        s.setInt("APP_BG", 0);
        s.setFloat("ratio", 1.25f);
        s.setString("dou", "12345");
        s.setString("quote", "it's \"x\"; DROP TABLE kv; --");
        s.setInt("gone", 1);
        s.deleteKey("gone");
    }
    KeyValueStore s(file);
    // The default of 1 differs from the stored 0, so a lost key would fail here.
    EXPECT_EQ(s.getInt("APP_BG", 1), 0);
    EXPECT_FLOAT_EQ(s.getFloat("ratio"), 1.25f);
    EXPECT_EQ(s.getString("dou"), "12345");
    EXPECT_EQ(s.getString("quote"), "it's \"x\"; DROP TABLE kv; --");
    EXPECT_FALSE(s.hasKey("gone"));
    EXPECT_TRUE(s.movedAside().empty());
}

TEST_F(StoreTest, WrongTypeAndMissingKeyReadAsDefault) {
    KeyValueStore s(file);
    s.setString("k", "7");
    // The stored text "7" is not converted to a number; asking for another type gives the default.
    EXPECT_EQ(s.getInt("k", -1), -1);
    EXPECT_EQ(s.getInt("missing", 42), 42);
    EXPECT_EQ(s.getString("missing", "d"), "d");
}

TEST_F(StoreTest, DeleteAllIsPersisted) {
    {
        KeyValueStore s(file);
        s.setInt("a", 1);
        s.setString("b", "x");
        s.deleteAll();
        EXPECT_FALSE(s.hasKey("a"));
    }
    KeyValueStore s(file);
    EXPECT_FALSE(s.hasKey("a"));
    EXPECT_FALSE(s.hasKey("b"));
}

TEST_F(StoreTest, CorruptFileIsMovedAsideAndAFreshStoreStarts) {
    {
        std::ofstream out(file, std::ios::binary);
        out << "this is not an sqlite database, just bytes that happen to be here........";
    }
    std::vector<std::string> lines;
    setLogSink([&](LogLevel, const std::string& l) { lines.push_back(l); });
    {
        KeyValueStore s(file);
        // Reset as soon as the store is open, so only lines from opening it are counted.
        setLogSink({});
        ASSERT_FALSE(s.movedAside().empty());
        EXPECT_TRUE(fs::exists(s.movedAside()));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(s.movedAside().string()), std::string::npos);
        EXPECT_FALSE(s.hasKey("anything"));
        s.setInt("after", 5);
    }
    KeyValueStore again(file);
    EXPECT_EQ(again.getInt("after"), 5);
    EXPECT_TRUE(again.movedAside().empty());
}

TEST_F(StoreTest, ADamagedFileGivesTheFreshStoreTheValuesItCouldStillRead) {
    {
        KeyValueStore s(file);
        s.setString("USER_UNIONID", "u-1");
        s.setString("USER_TOKEN", "t-1");
        s.setInt("APP_BG", 0);
    }
    {
        // The third page is the key index; the rows themselves sit on the second.
        ASSERT_GE(fs::file_size(file), 3u * 4096);
        // Opening with both in and out keeps the existing bytes; out alone would truncate the
        // file.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // Pages count from one, so with 4096-byte pages the third covers bytes 8192 to 12287.
        f.seekp(2 * 4096);
        f << std::string(4096, '\xA5');
    }
    std::vector<std::string> lines;
    setLogSink([&](LogLevel, const std::string& l) { lines.push_back(l); });
    {
        KeyValueStore s(file);
        setLogSink({});
        ASSERT_FALSE(s.movedAside().empty());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("the 3 values it could still read"), std::string::npos) << lines[0];
        EXPECT_EQ(s.getString("USER_UNIONID"), "u-1");
        EXPECT_EQ(s.getString("USER_TOKEN"), "t-1");
        EXPECT_EQ(s.getInt("APP_BG", 1), 0);
    }
    KeyValueStore again(file);
    EXPECT_TRUE(again.movedAside().empty()) << "the fresh file holds them";
    EXPECT_EQ(again.getString("USER_TOKEN"), "t-1");
}

}  // namespace
}  // namespace xqtest
