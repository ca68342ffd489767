// Texts and direction of a link that points by RecID (an ObjectPtr field).
#include "zkernel/schema_helpers/link_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "support/kernel_environment.h"
#include "support/test_field.h"
#include "zkernel/schema_helpers/link_direction.h"
#include "zkernel/schema_helpers/table_fields.h"
#include "zshared/foundation/interfaces/interface_ids.h"
#include "zshared/foundation/schema/i_schema_objects.h"

namespace tqr {
namespace {

// An ObjectPtr field "owner" of the child table pointing at `target`.
struct PointerLink {
  PointerLink(test::FieldTable& child, I_Table* target)
      : mChild(child),
        mField(MakeObjectPtrField(&child.table(), String(u"owner"), target, kOnDelete_SetNull,
                                  kFieldFlagNullable)) {}
  ~PointerLink() { mChild->UnregisterField(mField.get()); }
  PointerLink(PointerLink const&) = delete;
  PointerLink& operator=(PointerLink const&) = delete;

  I_Link const& Link() const { return *static_cast<I_Link const*>(mField->QueryInterface(kIID_Link)); }

  test::FieldTable& mChild;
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
  test::FieldTable parent(4);
  parent->mName = String(u"Parent");
  test::FieldTable child(5);
  child->mName = String(u"Child");
  PointerLink link(child, &parent.table());
  EXPECT_EQ(Utf8(LinkKeyFieldNames(link.Link())), "RecID ");
  EXPECT_EQ(Utf8(LinkPtrFieldNames(link.Link())), "owner ");
  EXPECT_EQ(Utf8(LinkTableNames(link.Link())), "Parent Child ");
  String keys(u"k:");
  String pointers(u"p:");
  EXPECT_FALSE(LinkOnValuesFieldNames(link.Link(), keys, pointers));
  EXPECT_EQ(Utf8(keys), "k:");
  EXPECT_EQ(Utf8(pointers), "p:");

  EXPECT_EQ(LinkDirection(link.Link(), &parent.table(), &child.table()), kLinkFromAToB);
  EXPECT_EQ(LinkDirection(link.Link(), &child.table(), &parent.table()), kLinkFromBToA);
  EXPECT_EQ(LinkDirection(link.Link(), &child.table(), &child.table()), kLinkNotBetween);
}

TEST(LinkTextsTest, SelfLinkAskedAboutItsOwnTableGivesFour) {
  test::FieldTable table(6);
  PointerLink link(table, &table.table());
  EXPECT_EQ(LinkDirection(link.Link(), &table.table(), &table.table()), kLinkToItselfAtB);
  EXPECT_EQ(Utf8(LinkTableNames(link.Link())), "T T ");
}

TEST(LinkTextsTest, OtherLinksGiveEmptyTexts) {
  smart_ptr<OtherLink> link(new OtherLink());
  test::FieldTable table(7);
  EXPECT_TRUE(LinkKeyFieldNames(*link).isEmpty());
  EXPECT_TRUE(LinkPtrFieldNames(*link).isEmpty());
  EXPECT_TRUE(LinkTableNames(*link).isEmpty());
  EXPECT_EQ(LinkDirection(*link, &table.table(), &table.table()), kLinkNotBetween);
}

}  // namespace
}  // namespace tqr
