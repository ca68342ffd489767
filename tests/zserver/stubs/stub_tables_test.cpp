// The method tables of the stubs: no id twice across all interfaces, and each
// interface with the number of ids its table gives.
#include "zserver/stubs/stub_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace tqr {
namespace {

TEST(StubTables, IdsAreUniqueAcrossEveryInterface) {
  // Method 12 releases a proxy that its client owns: no interface operation,
  // it stands in the tables of the proxies that answer it themselves.
  const uint32_t kRelease = 12;
  const std::set<std::string> releasing = {"ZSRV_Gen_SqliteDatabase", "ZSRV_Gen_ZProject",
                                           "ZSRV_Gen_ZReport"};
  std::map<uint32_t, std::string> seen;
  std::set<std::string> released;
  uint32_t total = 0;
  for (uint32_t t = 0; t < kStubTableCount; ++t) {
    const StubTableInfo& table = kStubTables[t];
    for (uint32_t i = 0; i < table.count; ++i) {
      if (table.ids[i] == kRelease) {
        released.insert(table.stubClass);
        continue;
      }
      const auto [at, fresh] = seen.emplace(table.ids[i], table.stubClass);
      EXPECT_TRUE(fresh) << std::hex << table.ids[i] << " in " << table.stubClass << " and " << at->second;
    }
    total += table.count;
  }
  EXPECT_EQ(released, releasing);
  EXPECT_EQ(seen.size() + 1, 821u) << "distinct ids, the release among them";
  EXPECT_EQ(total, 823u);
}

TEST(StubTables, CountsPerInterface) {
  // By group of interfaces, as the reviewed tables group them.
  const std::map<std::string, std::set<std::string>> groups = {
      {"database", {"ZSRV_Gen_Database"}},
      {"encryptable", {"ZSRV_Gen_Encryptable"}},
      {"field", {"ZSRV_Gen_Field"}},
      {"field kinds",
       {"ZSRV_Gen_FldApproximate", "ZSRV_Gen_FldArray", "ZSRV_Gen_FldBlob", "ZSRV_Gen_FldObjectPtr",
        "ZSRV_Gen_FldPicture", "ZSRV_Gen_FldString", "ZSRV_Gen_FldVariant"}},
      {"index style and key-value",
       {"ZSRV_Gen_IndexStyle", "ZSRV_Gen_KeyValue", "ZSRV_Gen_KeyValue_ForLink",
        "ZSRV_Gen_KeyValue_ForTable"}},
      {"link", {"ZSRV_Gen_Link"}},
      {"link2", {"ZSRV_Gen_Link2"}},
      {"table", {"ZSRV_Gen_Table"}},
      {"storage", {"ZSRV_Gen_Storage"}},
      {"link on values, localizable, notification centre",
       {"ZSRV_Gen_LinkOnValues", "ZSRV_Gen_Localizable", "ZSRV_Gen_NotificationCenter"}},
      {"types", {"ZSRV_Gen_Type", "ZSRV_Gen_Type_Enumerated"}},
      {"SQL cursor", {"ZSRV_Gen_Cursor"}},
      {"SQL connection, database, statement",
       {"ZSRV_Gen_SqlConnection", "ZSRV_Gen_SqlDatabase", "ZSRV_Gen_SqlStatement"}},
      {"DuckDB database, cursor, result",
       {"ZSRV_Gen_DuckDBDatabase", "ZSRV_Gen_DuckDBCursor", "ZSRV_Gen_DuckDBQueryResult"}},
      {"DuckDB statement", {"ZSRV_Gen_DuckDBStatement"}},
      {"SQLite database, BLOB", {"ZSRV_Gen_SqliteDatabase", "ZSRV_Gen_SqliteBLOB"}},
      {"SQLite statement, cursor", {"ZSRV_Gen_SqliteStatement", "ZSRV_Gen_SqliteCursor"}},
      {"project and report", {"ZSRV_Gen_ZProject", "ZSRV_Gen_ZReport"}},
  };
  const std::map<std::string, uint32_t> expected = {{"database", 98},
                                                    {"encryptable", 16},
                                                    {"field", 73},
                                                    {"field kinds", 49},
                                                    {"index style and key-value", 28},
                                                    {"link", 51},
                                                    {"link2", 24},
                                                    {"table", 71},
                                                    {"storage", 10},
                                                    {"link on values, localizable, notification centre", 39},
                                                    {"types", 37},
                                                    {"SQL cursor", 23},
                                                    {"SQL connection, database, statement", 56},
                                                    {"DuckDB database, cursor, result", 47},
                                                    {"DuckDB statement", 48},
                                                    {"SQLite database, BLOB", 40},
                                                    {"SQLite statement, cursor", 38},
                                                    {"project and report", 75}};
  std::map<std::string, uint32_t> counted;
  for (uint32_t t = 0; t < kStubTableCount; ++t) {
    bool placed = false;
    for (const auto& [group, classes] : groups) {
      if (classes.count(kStubTables[t].stubClass)) {
        counted[group] += kStubTables[t].count;
        placed = true;
      }
    }
    EXPECT_TRUE(placed) << kStubTables[t].stubClass << " belongs to no group";
  }
  EXPECT_EQ(counted, expected);
}

}  // namespace
}  // namespace tqr
