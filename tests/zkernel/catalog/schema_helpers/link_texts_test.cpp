// Texts and direction of a link that points by RecID (an ObjectPtr field).
#include "zkernel/catalog/links/link_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "support/real_table.h"
#include "zkernel/catalog/links/link_direction.h"
#include "zkernel/catalog/tables/table_field_helpers.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/schema/i_schema_objects.h"

namespace tqr {
namespace {

// An ObjectPtr field "owner" of the child table pointing at `target`.
struct PointerLink {
  PointerLink(Table& child, I_Table* target)
      : mChild(child),
        mField(MakeObjectPtrField(&child, String(u"owner"), target, kOnDelete_SetNull, kFieldFlagNullable)) {}
  ~PointerLink() { mChild.UnregisterField(mField.get()); }
  PointerLink(PointerLink const&) = delete;
  PointerLink& operator=(PointerLink const&) = delete;

  I_Link const& Link() const { return *static_cast<I_Link const*>(mField->QueryInterface(kIID_Link)); }

  Table& mChild;
  smart_ptr<I_Field> mField;
};

// A link that is not an ObjectPtr field.
class OtherLink final : public UnknownImpl<I_Link> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{kIID_Link, 0}, {0, 0}};
    return table;
  }
};

std::string Utf8(String const& text) {
  return text.getBufferUtf8();
}

TEST(LinkTextsTest, PointerLinkNamesRecIdItsFieldAndTargetBeforeOwnTable) {
  test::RealTable parent(test::RealTable::kInMemory, u"Parent");
  auto& child = dynamic_cast<Table&>(
      *parent.database().CreateTable(String(u"Child"), kTblTemporary, kStorage_Default, 0));
  PointerLink link(child, &parent.table());
  EXPECT_EQ(Utf8(LinkKeyFieldNames(link.Link())), "RecID ");
  EXPECT_EQ(Utf8(LinkPtrFieldNames(link.Link())), "owner ");
  EXPECT_EQ(Utf8(LinkTableNames(link.Link())), "Parent Child ");
  String keys(u"k:");
  String pointers(u"p:");
  EXPECT_FALSE(LinkOnValuesFieldNames(link.Link(), keys, pointers));
  EXPECT_EQ(Utf8(keys), "k:");
  EXPECT_EQ(Utf8(pointers), "p:");

  EXPECT_EQ(LinkDirection(link.Link(), &parent.table(), &child), kLinkFromAToB);
  EXPECT_EQ(LinkDirection(link.Link(), &child, &parent.table()), kLinkFromBToA);
  EXPECT_EQ(LinkDirection(link.Link(), &child, &child), kLinkNotBetween);
}

TEST(LinkTextsTest, SelfLinkAskedAboutItsOwnTableGivesFour) {
  test::RealTable table(test::RealTable::kNoDatabase, u"T");
  PointerLink link(table.table(), &table.table());
  EXPECT_EQ(LinkDirection(link.Link(), &table.table(), &table.table()), kLinkToItselfAtB);
  EXPECT_EQ(Utf8(LinkTableNames(link.Link())), "T T ");
}

TEST(LinkTextsTest, OtherLinksGiveEmptyTexts) {
  smart_ptr<OtherLink> link(new OtherLink());
  test::RealTable table(test::RealTable::kNoDatabase);
  EXPECT_TRUE(LinkKeyFieldNames(*link).isEmpty());
  EXPECT_TRUE(LinkPtrFieldNames(*link).isEmpty());
  EXPECT_TRUE(LinkTableNames(*link).isEmpty());
  EXPECT_EQ(LinkDirection(*link, &table.table(), &table.table()), kLinkNotBetween);
}

}  // namespace
}  // namespace tqr
