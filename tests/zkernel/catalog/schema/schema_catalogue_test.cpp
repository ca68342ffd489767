#include "zkernel/catalog/schema/schema_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

TEST(SchemaCatalogue, KindRowsComeFirstAndEveryAttributeBelongsToAKindRow) {
  auto catalogue = SchemaCatalogue();
  ASSERT_EQ(catalogue.size(), 201u);
  std::set<int32_t> ids;
  std::set<uint32_t> finished;
  for (uint32_t row = 0; row < catalogue.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row) + " " + catalogue[row].name);
    CatalogueRow const& entry = catalogue[row];
    EXPECT_LT(entry.id, 0);
    EXPECT_TRUE(ids.insert(entry.id).second) << "duplicate ID";
    if (row < kSchemaKindCount) {
      EXPECT_EQ(entry.id, -1 - static_cast<int32_t>(row));
      EXPECT_EQ(entry.parent, 0u);
      EXPECT_EQ(entry.columnType, 0u);
    } else {
      ASSERT_GE(entry.parent, 1u);
      ASSERT_LE(entry.parent, kSchemaKindCount);
      EXPECT_NE(entry.columnType, 0u);
      // Attributes of one kind are contiguous: a kind never comes back.
      uint32_t previous = catalogue[row - 1].parent;
      if (previous != entry.parent) {
        if (previous != 0) finished.insert(previous);
        EXPECT_EQ(finished.count(entry.parent), 0u) << "kind row " << entry.parent << " comes back";
      }
    }
  }
}

// Rows other code names by number, and the row the change counter lives in.
TEST(SchemaCatalogue, RowsNamedByNumberHoldTheirAttributes) {
  struct Case {
    uint32_t row;
    int32_t id;
    char const* name;
    uint32_t parent;
  } const cases[] = {
      {0, -1, "Database", 0},
      {21, -22, "UDF_Aggr", 0},
      {22, -100, "TimeOut", 1},
      {56, -139, "DbSchemaChangesCounter", 1},
      {57, -140, "DbKeyDelimiter", 1},
      {58, -200, "Name", 2},
      {72, -305, "IndexStyleID", 4},
      {81, -314, "MaxLength", 4},
      {152, -1301, "ID", 17},
      {156, -1601, "ID", 16},
      {159, -1501, "ID", 15},
      {168, -1801, "Name", 18},
      {200, -2212, "UDF_AggrFuncDesc", 22},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    CatalogueRow const& entry = CatalogueRowAt(c.row);
    EXPECT_EQ(entry.id, c.id);
    EXPECT_STREQ(entry.name, c.name);
    EXPECT_EQ(entry.parent, c.parent);
    EXPECT_EQ(CatalogueRowOfId(c.id), c.row);
  }
  EXPECT_FALSE(CatalogueRowOfId(-125).has_value());
  EXPECT_THROW(CatalogueRowAt(201), xInternalError);
}

// Properties named by text are the attribute rows of the object's kind.
TEST(SchemaCatalogue, EveryAttributeIsFoundByItsNameUnderItsOwnKindOnly) {
  auto catalogue = SchemaCatalogue();
  for (uint32_t row = kSchemaKindCount; row < catalogue.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row) + " " + catalogue[row].name);
    std::string const ascii(catalogue[row].name);
    std::u16string const name(ascii.begin(), ascii.end());
    EXPECT_EQ(CatalogueRowOfName(static_cast<ESchemaKind>(catalogue[row].parent - 1), name), row);
  }
  EXPECT_EQ(CatalogueRowOfName(ESchemaKind::kField, u"Name"), 68u);
  EXPECT_EQ(CatalogueRowOfName(ESchemaKind::kTable, u"Name"), 58u);
  EXPECT_FALSE(CatalogueRowOfName(ESchemaKind::kField, u"TimeOut").has_value()) << "the database's row";
  EXPECT_FALSE(CatalogueRowOfName(ESchemaKind::kField, u"Nam").has_value());
  EXPECT_FALSE(CatalogueRowOfName(ESchemaKind::kField, u"Names").has_value());
  EXPECT_FALSE(CatalogueRowOfName(ESchemaKind::kField, u"").has_value());
}

TEST(SchemaCatalogue, OwnIdAttributesBelongToTheirKind) {
  for (uint32_t kind = 0; kind < kSchemaKindCount; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    std::optional<uint32_t> row = IdAttributeRow(static_cast<ESchemaKind>(kind));
    if (!row) continue;
    EXPECT_EQ(CatalogueRowAt(*row).parent, kind + 1);
    EXPECT_NE(std::string(CatalogueRowAt(*row).name).find("ID"), std::string::npos);
  }
  EXPECT_TRUE(IdAttributeRow(ESchemaKind::kTable).has_value());
  EXPECT_FALSE(IdAttributeRow(ESchemaKind::kDatabase).has_value());
}

}  // namespace
}  // namespace tqr
