// Test support: a real table whose records the membership predicates read:
// a nullable integer f (NULL in one record), an integer n that admits no
// NULL, a text s and a double d; and the truth of a node for every record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../expressions/fields/field_tables.h"
#include "zkernel/sql/predicates/enode_pred.h"

namespace tqr::test {

class MembershipTable : public FieldTablesTest {
 protected:
  // f: NULL, 0 .. 6; n: 10 - f (10 where f is NULL); s: "a" .. "g", NULL
  // where f is; d: f + 0.5.
  void SetUp() override {
    FieldTablesTest::SetUp();
    mTable = NewTable(u"m");
    mF = AddField(*mTable, u"f", kTypeLLong);
    smart_ptr<I_Field> n = mTable->CreateField(String(u"n"), kTypeLLong, 0, nullptr);
    mN = static_cast<I_FieldEx*>(n->QueryInterface(kIID_FieldEx));
    mS = AddField(*mTable, u"s", kTypeString, MaxLength(8));
    mD = AddField(*mTable, u"d", kTypeDouble);
    for (int64_t v = -1; v <= 6; ++v) {
      mTable->SetBlank(kValueAccess_ForAdd);
      if (v < 0) {
        for (I_FieldEx* field : {mF, mS, mD})
          field->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
        mN->get_ValueForUpdate(kValueAccess_ForAdd)->put_LLong(10);
      } else {
        mF->get_ValueForUpdate(kValueAccess_ForAdd)->put_LLong(v);
        mN->get_ValueForUpdate(kValueAccess_ForAdd)->put_LLong(10 - v);
        char16_t const text[2] = {static_cast<char16_t>(u'a' + v), 0};
        mS->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text));
        mD->get_ValueForUpdate(kValueAccess_ForAdd)->put_Double(static_cast<double>(v) + 0.5);
      }
      mRecords.push_back(mTable->AddRecord());
    }
  }
  void TearDown() override {
    mTable = nullptr;
    FieldTablesTest::TearDown();
  }

  smart_ptr<I_ENode> Ref(I_FieldEx* field) { return MakeFieldNode(nullptr, field, kTriggerReferencing_None); }

  // The truth for every record, "1", "0" or "?".
  std::string Truths(I_ENode& node) {
    std::string truths;
    for (uint32_t record : mRecords) {
      TruthValue const truth = TruthOf(node, record);
      truths += truth == kTruth_Unknown ? '?' : truth == kTruth_True ? '1' : '0';
    }
    return truths;
  }

  smart_ptr<I_Table> mTable;
  I_FieldEx* mF = nullptr;
  I_FieldEx* mN = nullptr;
  I_FieldEx* mS = nullptr;
  I_FieldEx* mD = nullptr;
  std::vector<uint32_t> mRecords;
};

}  // namespace tqr::test
