// The old key of an indexed Text field is the text the record held before
// the change, whichever record the record buffer held when the new text was
// put: the same record changed again without being read anew, another
// record written from the buffer, records taken in turn, and a change after
// a refused one. Every text is then found under exactly the records that
// hold it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace {

using test::RealTable;

// Table t: "v" a Text with a unique index, which refuses to lose a key it
// does not hold (a plain index would be thrown out and rebuilt, hiding the
// wrong key), and "n" a unique Long that can refuse a write.
class TextOldKeys : public ::testing::TestWithParam<RealTable::Keep> {
 protected:
  void SetUp() override {
    mText = mTable.Add(u"v", kTypeText, kFieldFlagNullable | kFieldFlagIndexed | kFieldFlagUnique);
    mNumber = mTable.Add(u"n", kTypeLong, kFieldFlagNullable | kFieldFlagIndexed | kFieldFlagUnique);
  }

  uint32_t Add(char const* text, int32_t number) {
    uint32_t const recID = mTable.AddRecord([&] {
      mText->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(text));
      mNumber->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(number);
    });
    mHeld[recID] = text;
    mUsed.insert(text);
    return recID;
  }
  // Puts the text into the buffer as an UPDATE sets it; no record is read.
  void Put(char const* text) {
    mText->get_ValueForUpdate(kValueAccess_ForUpdate)->put_String(String(text));
    mUsed.insert(text);
  }
  void PutNumber(int32_t number) { mNumber->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(number); }
  // Writes the buffer's changes to the record.
  void Write(uint32_t recID, char const* text) {
    mTable->UpdateRecord(recID);
    mHeld[recID] = text;
  }

  // The records the index finds under the text.
  std::set<uint32_t> Found(std::string const& text) {
    I_Index* index = mText->get_Storage()->get_Index(false);
    if (!index) return {};
    smart_ptr<I_Value> key(internal::CreateValue(kTypeText, internal::kValueNullable));
    key->put_String(String(text.c_str()));
    smart_ptr<BitSet> found = index->FindValue(*key, mTable->get_PhysicalRecordCount());
    std::set<uint32_t> records;
    for (uint32_t recID = 1; found && recID <= mTable->get_PhysicalRecordCount(); ++recID)
      if (found->Include(recID)) records.insert(recID);
    return records;
  }
  // Each text ever held is found under exactly the records that hold it,
  // and each record reads back its own.
  void CheckKeys() {
    for (std::string const& text : mUsed) {
      SCOPED_TRACE("text " + text);
      std::set<uint32_t> wanted;
      for (auto const& [recID, held] : mHeld)
        if (held == text) wanted.insert(recID);
      EXPECT_EQ(Found(text), wanted);
    }
    smart_ptr<I_Value> value = mText->get_Value()->Clone(false);
    for (auto const& [recID, held] : mHeld) {
      mText->ReadValueInto(recID, *value);
      EXPECT_EQ(std::string(value->get_String(-1).getBufferUtf8()), held) << "record " << recID;
    }
    EXPECT_TRUE(mTable->DiagnoseIndexes());
  }

  RealTable mTable{GetParam()};
  smart_ptr<Field_Imp> mText;
  smart_ptr<Field_Imp> mNumber;
  std::map<uint32_t, std::string> mHeld;
  std::set<std::string> mUsed;
};

TEST_P(TextOldKeys, TheSameRecordChangedAgainWithoutBeingRead) {
  uint32_t const first = Add("a1", 1);
  Add("a2", 2);
  mTable.Load(first);
  for (char const* text : {"b1", "c1", "d1"}) {
    SCOPED_TRACE(text);
    Put(text);
    Write(first, text);
    CheckKeys();
  }
}

// The text field's own write of the current record.
TEST_P(TextOldKeys, TheFieldWrittenAgainWithoutBeingRead) {
  uint32_t const first = Add("a1", 1);
  Add("a2", 2);
  mTable.Load(first);
  for (char const* text : {"b1", "c1", "a1", "d1"}) {
    SCOPED_TRACE(text);
    Put(text);
    mTable->UpdateFieldOfCurrentRecord(mText.get(), false, false, false);
    mHeld[first] = text;
    CheckKeys();
  }
  // And then the whole record.
  Put("e1");
  Write(first, "e1");
  CheckKeys();
}

TEST_P(TextOldKeys, ARecordWrittenFromTheBufferOfAnother) {
  uint32_t const first = Add("a1", 1);
  uint32_t const second = Add("a2", 2);
  mTable.Load(first);
  Put("x");
  Write(second, "x");
  CheckKeys();
}

TEST_P(TextOldKeys, RecordsChangedInTurnWithoutBeingRead) {
  uint32_t const first = Add("a1", 1);
  uint32_t const second = Add("a2", 2);
  mTable.Load(first);
  std::vector<std::pair<uint32_t, char const*>> const steps = {{first, "b1"},  {second, "b2"}, {first, "c1"},
                                                               {second, "c2"}, {second, "d2"}, {first, "d1"}};
  for (auto const& [recID, text] : steps) {
    SCOPED_TRACE(std::to_string(recID) + " to " + text);
    Put(text);
    Write(recID, text);
    CheckKeys();
  }
}

TEST_P(TextOldKeys, RecordsReadAndChangedInTurn) {
  uint32_t const first = Add("a1", 1);
  uint32_t const second = Add("a2", 2);
  std::vector<std::pair<uint32_t, char const*>> const steps = {
      {first, "b1"}, {second, "b2"}, {first, "c1"}, {first, "d1"}, {second, "c2"}};
  for (auto const& [recID, text] : steps) {
    SCOPED_TRACE(std::to_string(recID) + " to " + text);
    mTable.Load(recID);
    Put(text);
    Write(recID, text);
    CheckKeys();
  }
}

TEST_P(TextOldKeys, AChangeAfterARefusedOne) {
  uint32_t const first = Add("a1", 1);
  Add("a2", 2);
  mTable.Load(first);
  Put("b1");
  PutNumber(2);
  EXPECT_NE(test::ErrorOf([&] { mTable->UpdateRecord(first); }), 0u) << "the number is taken";
  CheckKeys();
  // Still in the buffer: the text goes with a number that is free.
  PutNumber(3);
  Write(first, "b1");
  CheckKeys();
  Put("c1");
  Write(first, "c1");
  CheckKeys();
}

// A Long field whose write fails once armed.
class RefusingField final : public Field_Imp {
 public:
  explicit RefusingField(char16_t const* name) : Field_Imp(String(name)) {}
  void WriteValue(uint32_t recID) override {
    if (mArmed) throw xFieldError(ERR_FIELD_ERROR, get_Name().c_str());
    Field_Imp::WriteValue(recID);
  }
  bool mArmed = false;
};

// A write that fails on a field before the text's own leaves the record's
// text, and its key, as they were, whichever record the buffer held.
TEST_P(TextOldKeys, AWriteThatFailsBeforeTheTextsOwn) {
  for (bool fromAnother : {false, true}) {
    SCOPED_TRACE(fromAnother ? "written from another record's buffer" : "the current record");
    RealTable table(GetParam(), u"w");
    smart_ptr<RefusingField> refusing =
        table.Host(smart_ptr<RefusingField>(new RefusingField(u"r")), kTypeLong, kFieldFlagNullable);
    smart_ptr<Field_Imp> text = table.Add(u"v", kTypeText, kFieldFlagNullable | kFieldFlagIndexed);
    auto add = [&](char const* value) {
      return table.AddRecord(
          [&] { text->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(value)); });
    };
    uint32_t const first = add("a1");
    uint32_t const second = add("a2");
    table.Load(fromAnother ? first : second);
    text->get_ValueForUpdate(kValueAccess_ForUpdate)->put_String(String(u"x"));
    refusing->get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(5);
    refusing->mArmed = true;
    EXPECT_EQ(test::ErrorOf([&] { table->UpdateRecord(second); }), ERR_FIELD_ERROR);
    refusing->mArmed = false;
    smart_ptr<I_Value> value = text->get_Value()->Clone(false);
    text->ReadValueInto(first, *value);
    EXPECT_EQ(std::string(value->get_String(-1).getBufferUtf8()), "a1");
    text->ReadValueInto(second, *value);
    EXPECT_EQ(std::string(value->get_String(-1).getBufferUtf8()), "a2");
    EXPECT_TRUE(table->DiagnoseIndexes());
    EXPECT_TRUE(table->DiagnoseStream(nullptr, kVerbose_Normal));
  }
}

INSTANTIATE_TEST_SUITE_P(Keeps, TextOldKeys, ::testing::Values(RealTable::kInMemory, RealTable::kOnDisk),
                         [](auto const& row) {
                           return std::string(row.param == RealTable::kInMemory ? "InMemory" : "OnDisk");
                         });

}  // namespace
}  // namespace tqr
