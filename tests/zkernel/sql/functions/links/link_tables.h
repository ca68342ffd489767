// Test support: three tables of a database, lefts, rights and other, and a
// binary link "owns" from lefts to rights: left 1 owns rights 1 to 3, left 2
// owns rights 4 and 5, lefts 3 and 4 own none. The rights carry values (v
// Long, d Double, s String, b BLOB), NULL in right 2.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/fields/field_tables.h"
#include "zkernel/sql/functions/links/enode_link.h"
#include "zshared/foundation/properties/property_bundles.h"

namespace tqr::test {

class LinkTablesTest : public FieldTablesTest {
 public:
  void SetUp() override {
    FieldTablesTest::SetUp();
    mLefts = NewTable(u"lefts");
    mRights = NewTable(u"rights");
    mOther = NewTable(u"other");
    for (auto* table : {&mLefts, &mOther}) {
      AddField(**table, u"n", kTypeLong);
      for (int i = 0; i < 4; ++i) {
        (*table)->SetBlank(kValueAccess_ForAdd);
        (*table)->AddRecord();
      }
    }
    // The rights' values; the second record's are NULL.
    I_FieldEx* v = AddField(*mRights, u"v", kTypeLong);
    I_FieldEx* d = AddField(*mRights, u"d", kTypeDouble);
    I_FieldEx* s = AddField(*mRights, u"s", kTypeString, MaxLength(10));
    AddField(*mRights, u"b", kTypeBLOB);
    struct Row {
      int32_t mV;
      double mD;
      char16_t const* mS;
    };
    Row const rows[] = {{1, 1.0, u"b"}, {0, 0.0, nullptr}, {2, 2.0, u"a"}, {10, 0.5, u"10"}, {9, 0.25, u"9"}};
    for (Row const& row : rows) {
      mRights->SetBlank(kValueAccess_ForAdd);
      I_Value* values[] = {v->get_ValueForUpdate(kValueAccess_ForAdd),
                           d->get_ValueForUpdate(kValueAccess_ForAdd),
                           s->get_ValueForUpdate(kValueAccess_ForAdd)};
      if (row.mS) {
        values[0]->put_Long(row.mV);
        values[1]->put_Double(row.mD);
        values[2]->put_String(String(row.mS));
      } else {
        for (I_Value* value : values) value->put_IsNull(true);
      }
      mRights->AddRecord();
    }
    smart_ptr<I_PropertyContainer> definition = Create_Binary_Link_Properties(
        smart_ptr<I_Unknown>(mLefts.get()), smart_ptr<I_Unknown>(mRights.get()), kLinkSide_Many,
        kLinkSide_Many, kOnDelete_Restrict, kStorage_Default, kLinkStorage_Permanent);
    mLink = mDatabase->CreateLink(
        String(u"owns"), kLink_BinaryLink,
        smart_ptr<PropertyContainer>(dynamic_cast<PropertyContainer*>(definition.get())), false, 0);
    ASSERT_TRUE(mLink);
    I_LinkEx& link = *LinkExOf(mLink.get());
    // Left 1 owns rights 1, 2 and 3; left 2 owns rights 4 and 5; lefts 3 and 4 own none.
    for (LinkPair pair : {LinkPair{1, 1}, LinkPair{1, 2}, LinkPair{1, 3}, LinkPair{2, 4}, LinkPair{2, 5}})
      link.LinkRecords(pair);
  }

  static smart_ptr<I_ENode> Name(char16_t const* name) {
    return smart_ptr<I_ENode>(new ENode_Field_Desc(String(name)));
  }
  // A link function of the class over the arguments, not preprocessed.
  template <class Node>
  static smart_ptr<Node> Make(std::vector<smart_ptr<I_ENode>> arguments) {
    smart_ptr<Node> node(new Node());
    for (smart_ptr<I_ENode>& argument : arguments) node->AddArgument(std::move(argument));
    return node;
  }

  smart_ptr<I_Table> mLefts;
  smart_ptr<I_Table> mRights;
  smart_ptr<I_Table> mOther;
  smart_ptr<I_Link> mLink;
};

}  // namespace tqr::test
