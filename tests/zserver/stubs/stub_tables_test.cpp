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
  std::map<uint32_t, std::string> seen;
  uint32_t total = 0;
  for (uint32_t t = 0; t < kStubTableCount; ++t) {
    const StubTableInfo& table = kStubTables[t];
    for (uint32_t i = 0; i < table.count; ++i) {
      const auto [at, fresh] = seen.emplace(table.ids[i], table.stubClass);
      EXPECT_TRUE(fresh) << std::hex << table.ids[i] << " in " << table.stubClass << " and " << at->second;
    }
    total += table.count;
  }
  EXPECT_EQ(total, 748u);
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
                                                    {"SQLite statement, cursor", 38}};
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
