// Comparisons of binary values written as formula texts over a table on
// disk: FixedBinary and VarBinary fields against hexadecimal literals and
// against each other compare byte for byte (unsigned, a prefix first),
// whatever the bytes are, in =, <>, <, <=, >, >=, BETWEEN and IN, evaluated
// record by record and as a table search; NULL keeps its rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/formula_table.h"
#include "zkernel/sql/planner/where_condition.h"
#include "zkernel/sql/predicates/comparison/operand_bytes.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/value_interfaces.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {
namespace {

using Bytes = std::vector<uint8_t>;
using Truths = std::vector<std::string>;

constexpr uint32_t kRecords = 5;

// Table "t": "fb" FixedBinary(3), "vb" VarBinary(8), "lb" VarBinary(600)
// holding kLong in record 1 and NULL elsewhere.
//   record  fb          vb
//     1     00 FF 01    00 FF 01
//     2     00 00 41    00 00        (leading zero bytes, a prefix of fb)
//     3     80 00 7F    FF           (high bytes)
//     4     NULL        00
//     5     7F FF FF    NULL
class BinaryComparisons : public test::FormulaTable {
 protected:
  void SetUp() override {
    OpenDatabase("binary_comparisons.zdb");
    CreateTable();
    mFixed = AddField(u"fb", kTypeFixedBinary, MaxLength(3));
    mVar = AddField(u"vb", kTypeVarBinary, MaxLength(8));
    I_FieldEx* longer = AddField(u"lb", kTypeVarBinary, MaxLength(600));
    struct Row {
      Bytes const* fb;  // null: NULL
      Bytes const* vb;
    };
    Bytes const a{0x00, 0xFF, 0x01}, b{0x00, 0x00, 0x41}, c{0x80, 0x00, 0x7F}, e{0x7F, 0xFF, 0xFF};
    Bytes const zeros{0x00, 0x00}, high{0xFF}, zero{0x00};
    Row const rows[kRecords] = {{&a, &a}, {&b, &zeros}, {&c, &high}, {nullptr, &zero}, {&e, nullptr}};
    for (Row const& row : rows) {
      mTable->SetBlank(kValueAccess_ForAdd);
      Put(mFixed, row.fb);
      Put(mVar, row.vb);
      Bytes const longBytes = LongBytes();
      Put(longer, &row == rows ? &longBytes : nullptr);
      mTable->AddRecord();
    }
  }

  // 600 bytes: more than a string comparison keeps inside the node.
  static Bytes LongBytes() {
    Bytes bytes(600, 0xAB);
    bytes.back() = 0x01;
    return bytes;
  }
  static std::u16string Hex(Bytes const& bytes) {
    static char16_t const kDigits[] = u"0123456789ABCDEF";
    std::u16string text = u"x'";
    for (uint8_t byte : bytes) {
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0xF];
    }
    return text + u"'";
  }

  static smart_ptr<I_PropertyContainer> MaxLength(uint32_t length) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
    return properties;
  }

  static void Put(I_FieldEx* field, Bytes const* bytes) {
    I_Value* value = field->get_ValueForUpdate(kValueAccess_ForAdd);
    if (!bytes) {
      value->put_IsNull(true);
      return;
    }
    value->put_IsNull(false);
    auto* binary = static_cast<I_ValueBinary*>(value->QueryInterface(kIID_ValueBinary));
    binary->put_Data(bytes->data(), static_cast<uint32_t>(bytes->size()));
  }

  // "1", "0" or "NULL" for each record.
  static Truths TruthsOf(I_ENode& node) {
    Truths truths;
    for (uint32_t record = 1; record <= kRecords; ++record) {
      int32_t const value = node.get_Long(record);
      truths.push_back(node.get_IsNull() ? "NULL" : (value != 0 ? "1" : "0"));
    }
    return truths;
  }

  static std::vector<uint32_t> Members(smart_ptr<I_RowSet> const& set) {
    std::vector<uint32_t> members;
    smart_ptr<I_SetIterator> walk = set ? set->MakeNewIterator() : nullptr;
    for (ID_TYPE record = walk ? walk->FirstItem() : 0; record != 0; record = walk->NextItem())
      members.push_back(record);
    return members;
  }

  // The records for which the truths say "1".
  static std::vector<uint32_t> TrueRecords(Truths const& truths) {
    std::vector<uint32_t> records;
    for (uint32_t i = 0; i < truths.size(); ++i)
      if (truths[i] == "1") records.push_back(i + 1);
    return records;
  }

  I_FieldEx* mFixed = nullptr;
  I_FieldEx* mVar = nullptr;
};

struct Case {
  char16_t const* text;
  Truths expected;
};

TEST_F(BinaryComparisons, BinaryOperandsCompareByteForByte) {
  Case const cases[] = {
      // Equal values, a fixed length among them.
      {u"fb = x'00FF01'", {"1", "0", "0", "NULL", "0"}},
      {u"vb = x'00FF01'", {"1", "0", "0", "0", "NULL"}},
      {u"x'00FF01' = fb", {"1", "0", "0", "NULL", "0"}},
      // Leading zero bytes count, as does their number.
      {u"vb = x'0000'", {"0", "1", "0", "0", "NULL"}},
      {u"vb = x'00'", {"0", "0", "0", "1", "NULL"}},
      {u"vb = x'000000'", {"0", "0", "0", "0", "NULL"}},
      {u"fb = x'000041'", {"0", "1", "0", "NULL", "0"}},
      {u"vb <> x'0000'", {"1", "0", "1", "1", "NULL"}},
      // A prefix sorts first; no bytes sort before 0x00.
      {u"vb < x'000041'", {"0", "1", "0", "1", "NULL"}},
      {u"vb < x'00'", {"0", "0", "0", "0", "NULL"}},
      {u"vb <= x''", {"0", "0", "0", "0", "NULL"}},
      {u"vb > x''", {"1", "1", "1", "1", "NULL"}},
      {u"vb = x''", {"0", "0", "0", "0", "NULL"}},
      // Bytes are unsigned: 0x80 and 0xFF sort after 0x7F.
      {u"fb > x'7F'", {"0", "0", "1", "NULL", "1"}},
      {u"fb >= x'7FFFFF'", {"0", "0", "1", "NULL", "1"}},
      {u"vb >= x'FF'", {"0", "0", "1", "0", "NULL"}},
      {u"vb > x'80'", {"0", "0", "1", "0", "NULL"}},
      // Two fields.
      {u"fb = vb", {"1", "0", "0", "NULL", "NULL"}},
      {u"fb > vb", {"0", "1", "0", "NULL", "NULL"}},
      {u"vb <= fb", {"1", "1", "0", "NULL", "NULL"}},
      // NULL stays UNKNOWN through NOT.
      {u"NOT (fb = x'00FF01')", {"0", "1", "1", "NULL", "1"}},
      // Two literals.
      {u"x'FF' > x'80'", {"1", "1", "1", "1", "1"}},
      {u"x'00' > x''", {"1", "1", "1", "1", "1"}},
      // BETWEEN and IN compare the same way; a NULL tested value makes them 0.
      {u"vb BETWEEN x'00' AND x'0001'", {"0", "1", "0", "1", "0"}},
      {u"fb BETWEEN x'7F' AND x'80FFFF'", {"0", "0", "1", "0", "1"}},
      {u"vb IN (x'FF', x'0000')", {"0", "1", "1", "0", "0"}},
      {u"fb IN (x'000041')", {"0", "1", "0", "0", "0"}},
      {u"fb NOT IN (x'00FF01', x'7FFFFF')", {"0", "1", "1", "0", "0"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    smart_ptr<I_ENode> node = Compile(c.text);
    ASSERT_TRUE(node);
    EXPECT_EQ(TruthsOf(*node), c.expected);
    // Evaluated again in another order: the node keeps nothing of a record.
    Truths again(kRecords);
    for (uint32_t record = kRecords; record >= 1; --record) {
      int32_t const value = node->get_Long(record);
      again[record - 1] = node->get_IsNull() ? "NULL" : (value != 0 ? "1" : "0");
    }
    EXPECT_EQ(again, c.expected) << "evaluated from the last record";
    smart_ptr<I_ENode> condition = Compile(c.text);
    WhereCondition where(smart_ptr<I_Table>(mTable.get()), condition);
    smart_ptr<I_RowSet> found;
    ResolveWhere(where, found, nullptr);
    EXPECT_EQ(Members(found), TrueRecords(c.expected)) << "as a table search";
  }
}

// Operands longer than the node's inline buffers are read whole, and a
// shorter value read after a longer one compares by its own bytes.
TEST_F(BinaryComparisons, LongOperandsCompareWhole) {
  Bytes const full = LongBytes();
  Bytes const head(full.begin(), full.end() - 1);
  Bytes changed = full;
  changed.back() = 0x02;
  struct Long {
    std::u16string text;
    Truths expected;
  };
  Long const cases[] = {
      {u"lb = " + Hex(full), {"1", "NULL", "NULL", "NULL", "NULL"}},
      {u"lb > " + Hex(head), {"1", "NULL", "NULL", "NULL", "NULL"}},
      {u"lb < " + Hex(changed), {"1", "NULL", "NULL", "NULL", "NULL"}},
      {u"lb = " + Hex(changed), {"0", "NULL", "NULL", "NULL", "NULL"}},
      {Hex(full) + u" > vb", {"1", "1", "0", "1", "NULL"}},
  };
  for (Long const& c : cases) {
    SCOPED_TRACE(String(c.text.c_str()).getBufferUtf8());
    smart_ptr<I_ENode> node = Compile(c.text.c_str());
    ASSERT_TRUE(node);
    EXPECT_EQ(TruthsOf(*node), c.expected);
  }
}

// A binary operand against a text stays a text comparison; two texts keep
// their collation.
TEST_F(BinaryComparisons, TextOperandsKeepTheTextReading) {
  smart_ptr<I_ENode> field = Compile(u"fb");
  smart_ptr<I_ENode> text = Compile(u"'abc'");
  smart_ptr<I_ENode> hex = Compile(u"x'616263'");
  ASSERT_TRUE(field && text && hex);
  EXPECT_TRUE(HoldsRawBytes(*field));
  EXPECT_TRUE(HoldsRawBytes(*hex));
  EXPECT_FALSE(HoldsRawBytes(*text));
  smart_ptr<I_ENode> texts = Compile(u"'abc' < 'abd'");
  EXPECT_EQ(TruthsOf(*texts), (Truths{"1", "1", "1", "1", "1"}));
}

}  // namespace
}  // namespace tqr
