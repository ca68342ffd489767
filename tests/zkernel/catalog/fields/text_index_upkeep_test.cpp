// The index of a text kept in chains (Text, Text stored as UTF-8, JSON)
// follows every change of a real table's records: the key of the text a
// record held leaves, the key of its new text comes, whether the record is
// written as a whole or one field at a time, from NULL, from empty, to NULL.
// A write the indexes refuse part way puts the old text and its key back.
// A refused write leaves BLOB and Picture data as they were too, large data
// included, and one value written to every record gives each its own chain.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/access/columns/blob_storage.h"
#include "zkernel/access/columns/i_fld_storage.h"
#include "zkernel/access/indexes/i_index.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/records/segment_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/sets/bit_set.h"

namespace tqr {
namespace text_index_upkeep_test {
namespace {

struct TextKind {
  char const* mName;
  uint32_t mType;
  char const* mEncoding;
  // The stored form of a word: JSON columns hold documents.
  std::string (*mOf)(std::string const& word);
  // Takes the empty text (no JSON document is empty: it is written as NULL).
  bool mTakesEmpty;
};

std::string AsText(std::string const& word) {
  return word;
}

std::string AsDocument(std::string const& word) {
  return "{\"w\":\"" + word + "\"}";
}

std::vector<TextKind> const kKinds = {
    {"Text", kTypeText, nullptr, AsText, true},
    {"Text in UTF-8", kTypeText, "UTF-8", AsText, true},
    {"JSON", kTypeJSON, nullptr, AsDocument, false},
};

// A word of the record's value; nullopt is NULL, "" the empty text.
using Word = std::optional<std::string>;

I_FieldEx& Ex(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

// A calculated column's method that fails once armed: the table computes
// its calculated columns after the record's values are written and before
// the keys move, so a failure there comes after the text's write.
class FailingMethod final : public UnknownImpl<I_Method> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{kInterfaceId, FaceOffset<I_Method>(this)}, {0, 0}};
    return kTable;
  }
  void CalculateValue(uint32_t recID, I_Value& value) override {
    if (mArmed) throw xFieldError(ERR_FIELD_ERROR, "the calculated column fails");
    value.put_Long(static_cast<int32_t>(recID));
  }
  void put_IsEvaluating(bool evaluating) override { mEvaluating = evaluating; }
  bool get_IsEvaluating() const override { return mEvaluating; }
  String const& get_Text() const override { return mText; }
  void put_Text(String const& text) override { mText = text; }
  int32_t get_MethodKind() const override { return kMethod_SQL; }
  int32_t get_DeterministicLevel() const override { return kDeterministic_Immutable; }
  String get_DeterministicNodeText(int32_t) const override { return String(); }
  bool get_IsDirty() const override { return false; }
  void Recalculate() override {}
  void AttachToField(I_Field*) override {}

  bool mArmed = false;

 private:
  String mText{u"RecID"};
  bool mEvaluating = false;
};

// A database on disk with one table: "v" of the kind, indexed (unique when
// asked), then "n", a unique Long, so that a write can be refused after the
// text's new key went in.
class TextIndexTable {
 public:
  TextIndexTable(TextKind const& kind, bool uniqueText, test::TempFolder const& folder) : mKind(kind) {
    mDatabase = smart_ptr<Database>(new Database(kStorage_Disk, false));
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "texts.zdb").c_str())));
    mDatabase->Create();
    smart_ptr<I_Table> made = mDatabase->CreateTable(String(u"texts"), kTblPermanent, kStorage_Default, 0);
    mTable = smart_ptr<Table>(dynamic_cast<Table*>(made.get()));
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    if (kind.mEncoding)
      properties->Add(smart_ptr<I_Property>(new PropertyString(String(u"Encoding"), String(kind.mEncoding))));
    uint16_t const textFlags =
        kFieldFlagNullable | kFieldFlagIndexed | (uniqueText ? kFieldFlagUnique : uint16_t{0});
    mTable->CreateField(String(u"v"), kind.mType, textFlags, properties);
    mTable->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable | kFieldFlagIndexed | kFieldFlagUnique,
                        nullptr);
    smart_ptr<PropertyContainer> tree(new PropertyContainer());
    tree->Add(
        smart_ptr<I_Property>(new PropertyIUnknown(u"METHOD_TREE", smart_ptr<I_Unknown>(mMethod.get()))));
    mTable->CreateField(String(u"c"), kTypeLong, kFieldFlagNullable,
                        smart_ptr<I_PropertyContainer>(tree.get()));
  }
  ~TextIndexTable() {
    mTable = nullptr;
    mDatabase->Close();
  }
  TextIndexTable(TextIndexTable const&) = delete;
  TextIndexTable& operator=(TextIndexTable const&) = delete;

  I_Field& Text() { return *mTable->get_FieldPtr(1); }
  I_Field& Number() { return *mTable->get_FieldPtr(2); }
  Table& table() { return *mTable; }

  void PutText(Word const& word, EValueAccess access) {
    if (!word || (word->empty() && !mKind.mTakesEmpty)) {
      Ex(Text()).put_IsNull(true, access);
      return;
    }
    std::string const stored = word->empty() ? std::string() : mKind.mOf(*word);
    Ex(Text()).get_ValueForUpdate(access)->put_String(String(stored.c_str()));
  }
  uint32_t Add(Word const& word, int32_t number) {
    mTable->SetBlank(kValueAccess_ForAdd);
    PutText(word, kValueAccess_ForAdd);
    Ex(Number()).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(number);
    uint32_t const recID = mTable->AddRecord();
    mHeld[recID] = word;
    return recID;
  }
  // The record written as a whole.
  void Update(uint32_t recID, Word const& word) {
    ASSERT_TRUE(mTable->put_RecID(recID));
    PutText(word, kValueAccess_ForUpdate);
    mTable->UpdateRecord(recID);
    mHeld[recID] = word;
  }
  // Only the text field written.
  void UpdateField(uint32_t recID, Word const& word) {
    ASSERT_TRUE(mTable->put_RecID(recID));
    PutText(word, kValueAccess_ForUpdate);
    mTable->UpdateFieldOfCurrentRecord(&Text(), false, false, false);
    mHeld[recID] = word;
  }

  // The record's text as read back; "NULL" for none.
  std::string Read(uint32_t recID) {
    EXPECT_TRUE(mTable->put_RecID(recID));
    smart_ptr<I_Value> value = Text().get_Value();
    return value->get_IsNull() ? "NULL" : value->get_String(-1).getBufferUtf8();
  }
  // What a record holding the word reads back: empty text is stored as NULL.
  std::string Expected(Word const& word) const {
    return word && !word->empty() ? mKind.mOf(*word) : std::string("NULL");
  }

  // Each word ever used is found by the index under exactly the records
  // that hold it now, every record reads its own text, and the table's
  // diagnosis is clean.
  void CheckKeys(std::set<std::string> const& used) {
    for (auto const& [recID, word] : mHeld) {
      SCOPED_TRACE("record " + std::to_string(recID));
      EXPECT_EQ(Read(recID), Expected(word));
    }
    I_Index* index = Ex(Text()).get_Storage()->get_Index(false);
    ASSERT_NE(index, nullptr);
    for (std::string const& word : used) {
      SCOPED_TRACE("word " + word);
      std::set<uint32_t> wanted;
      for (auto const& [recID, held] : mHeld)
        if (held && *held == word) wanted.insert(recID);
      smart_ptr<I_Value> key(internal::CreateValue(mKind.mType, internal::kValueNullable));
      key->put_String(String(mKind.mOf(word).c_str()));
      smart_ptr<BitSet> found = index->FindValue(*key, mTable->get_PhysicalRecordCount());
      std::set<uint32_t> got;
      if (found)
        for (uint32_t recID = 1; recID <= mTable->get_PhysicalRecordCount(); ++recID)
          if (found->Include(recID)) got.insert(recID);
      EXPECT_EQ(got, wanted);
    }
    EXPECT_TRUE(mTable->DiagnoseIndexes());
    EXPECT_TRUE(mTable->DiagnoseStream(nullptr, kVerbose_Normal));
  }

  std::map<uint32_t, Word> mHeld;
  smart_ptr<FailingMethod> mMethod{new FailingMethod()};

 private:
  TextKind const& mKind;
  smart_ptr<Database> mDatabase;
  smart_ptr<Table> mTable;
};

struct Step {
  uint32_t mRecord;
  Word mWord;
  char const* mWhat;
};

class TextIndexUpkeep : public ::testing::TestWithParam<bool> {
 protected:
  // Whole-record writes, or the text field's own.
  void Write(TextIndexTable& texts, uint32_t recID, Word const& word) {
    if (GetParam())
      texts.UpdateField(recID, word);
    else
      texts.Update(recID, word);
  }
};

TEST_P(TextIndexUpkeep, IndexHoldsExactlyTheCurrentTexts) {
  for (TextKind const& kind : kKinds) {
    SCOPED_TRACE(kind.mName);
    test::TempFolder folder;
    TextIndexTable texts(kind, false, folder);
    std::set<std::string> used = {"alpha", "beta", "gamma"};
    texts.Add(std::nullopt, 1);
    texts.Add(std::string(), 2);
    texts.Add(std::string("alpha"), 3);
    texts.CheckKeys(used);
    std::vector<Step> steps = {
        {1, std::string("beta"), "from NULL"},
        {2, std::string("gamma"), "from empty"},
        {3, std::string("delta"), "from a text to another"},
        {3, std::nullopt, "to NULL"},
        {1, std::string(), "to empty"},
        {2, std::string("gamma"), "to the same text"},
        {3, std::string("beta"), "from NULL to a text another record had"},
    };
    // Many changes in a row, the words shared between records.
    for (uint32_t i = 0; i < 24; ++i)
      steps.push_back({i % 3 + 1, i % 5 == 4 ? Word() : Word("m" + std::to_string(i % 4)), "one of many"});
    for (Step const& step : steps) {
      SCOPED_TRACE(std::string(step.mWhat) + ", record " + std::to_string(step.mRecord) + " to " +
                   step.mWord.value_or("NULL"));
      if (step.mWord && !step.mWord->empty()) used.insert(*step.mWord);
      ASSERT_NO_THROW(Write(texts, step.mRecord, step.mWord));
      texts.CheckKeys(used);
    }
  }
}

struct Refusal {
  char const* mWhat;
  Word mBefore;
  Word mAfter;
  // What refuses the write.
  enum class By { kNumberClash, kTextClash, kFailureAfterWrite } mBy;
};

TEST_P(TextIndexUpkeep, RefusedWritePutsTheOldTextAndKeyBack) {
  std::vector<Refusal> const refusals = {
      {"a text to another, the number clashing", std::string("old"), std::string("new"),
       Refusal::By::kNumberClash},
      {"a text to NULL, the number clashing", std::string("old"), std::nullopt, Refusal::By::kNumberClash},
      {"a text to another record's text", std::string("old"), std::string("taken"), Refusal::By::kTextClash},
      {"NULL to another record's text", std::nullopt, std::string("taken"), Refusal::By::kTextClash},
      {"a text to another, failing after the write", std::string("old"), std::string("new"),
       Refusal::By::kFailureAfterWrite},
      {"NULL to a text, failing after the write", std::nullopt, std::string("new"),
       Refusal::By::kFailureAfterWrite},
      {"empty to a text, failing after the write", std::string(), std::string("new"),
       Refusal::By::kFailureAfterWrite},
      {"a text to NULL, failing after the write", std::string("old"), std::nullopt,
       Refusal::By::kFailureAfterWrite},
      {"a text to empty, failing after the write", std::string("old"), std::string(),
       Refusal::By::kFailureAfterWrite},
  };
  for (TextKind const& kind : kKinds) {
    for (Refusal const& refusal : refusals) {
      SCOPED_TRACE(std::string(kind.mName) + ": " + refusal.mWhat);
      test::TempFolder folder;
      TextIndexTable texts(kind, refusal.mBy == Refusal::By::kTextClash, folder);
      texts.Add(std::string("taken"), 1);
      uint32_t const recID = texts.Add(refusal.mBefore, 2);
      std::set<std::string> const used = {"old", "new", "taken"};
      texts.CheckKeys(used);
      ASSERT_TRUE(texts.table().put_RecID(recID));
      texts.PutText(refusal.mAfter, kValueAccess_ForUpdate);
      if (refusal.mBy == Refusal::By::kNumberClash)
        Ex(texts.Number()).get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(1);
      texts.mMethod->mArmed = refusal.mBy == Refusal::By::kFailureAfterWrite;
      if (GetParam() && refusal.mBy != Refusal::By::kNumberClash)
        EXPECT_ANY_THROW(texts.table().UpdateFieldOfCurrentRecord(&texts.Text(), false, false, false));
      else
        EXPECT_ANY_THROW(texts.table().UpdateRecord(recID));
      texts.mMethod->mArmed = false;
      // The refused record keeps what it held, and the index says so.
      texts.CheckKeys(used);
      // A later write of the same record goes through as usual.
      EXPECT_NO_THROW(texts.Update(recID, std::string("later")));
      texts.CheckKeys({"old", "new", "taken", "later"});
    }
  }
}

// The kinds kept in chains that take no index.
struct ChainKind {
  char const* mName;
  uint32_t mType;
};
ChainKind const kChainKinds[] = {{"BLOB", kTypeBLOB}, {"Picture", kTypePicture}};

// A database on disk with one table: "b" of the kind, "n" a unique Long, and
// "c" calculated by a method that fails once armed, after the record's
// values are stored.
class ChainTable {
 public:
  ChainTable(ChainKind const& kind, test::TempFolder& folder, uint32_t segmentSize = 0) {
    mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((folder / "data.zdb").c_str())));
    mDatabase->Create();
    smart_ptr<I_Table> made = mDatabase->CreateTable(String(u"data"), kTblPermanent, kStorage_Default, 0);
    mTable = smart_ptr<Table>(dynamic_cast<Table*>(made.get()));
    made = nullptr;
    smart_ptr<PropertyContainer> chains(new PropertyContainer());
    if (segmentSize) chains->Add(smart_ptr<I_Property>(new Prop_SegmentSize(segmentSize)));
    mTable->CreateField(String(u"b"), kind.mType, kFieldFlagNullable,
                        smart_ptr<I_PropertyContainer>(chains.get()));
    mTable->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable | kFieldFlagIndexed | kFieldFlagUnique,
                        nullptr);
    smart_ptr<PropertyContainer> tree(new PropertyContainer());
    tree->Add(
        smart_ptr<I_Property>(new PropertyIUnknown(u"METHOD_TREE", smart_ptr<I_Unknown>(mMethod.get()))));
    mTable->CreateField(String(u"c"), kTypeLong, kFieldFlagNullable,
                        smart_ptr<I_PropertyContainer>(tree.get()));
  }
  ~ChainTable() {
    mTable = nullptr;
    mDatabase->Close();
  }

  Table& table() { return *mTable; }
  I_FldBlob& Data() { return dynamic_cast<I_FldBlob&>(*mTable->get_Field(1)); }
  I_Field& Number() { return *mTable->get_Field(2); }

  uint32_t Add(std::string const& data, int32_t number) {
    mTable->SetBlank(kValueAccess_ForAdd);
    Data().WriteData(data.data(), static_cast<uint32_t>(data.size()));
    Ex(Number()).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(number);
    return mTable->AddRecord();
  }
  // Writes the record's data and number; the write fails after the values
  // are stored when asked.
  void Update(uint32_t recID, std::string const& data, int32_t number, bool failing) {
    ASSERT_TRUE(mTable->put_RecID(recID));
    Data().WriteData(data.data(), static_cast<uint32_t>(data.size()));
    Ex(Number()).get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(number);
    mMethod->mArmed = failing;
    if (failing)
      EXPECT_ANY_THROW(mTable->UpdateRecord(recID));
    else
      EXPECT_NO_THROW(mTable->UpdateRecord(recID));
    mMethod->mArmed = false;
  }
  std::string Read(uint32_t recID) {
    EXPECT_TRUE(mTable->put_RecID(recID));
    std::string read(Data().get_DataSize(), '\0');
    read.resize(Data().ReadData(read.data(), static_cast<uint32_t>(read.size())));
    return read;
  }
  // Segments of the column's chains: all less those on the deleted list.
  uint32_t UsedSegments() {
    auto* storage = dynamic_cast<BLOBStorage*>(Ex(*mTable->get_Field(1)).get_Storage().get());
    SegmentFile& file = *storage->get_SegmentFile();
    smart_ptr<BitSet> deleted = file.get_DeletedSegments();
    uint32_t used = 0;
    for (uint32_t s = 1; s <= file.get_SegmentCount(); ++s)
      if (!deleted || !deleted->Include(s)) ++used;
    return used;
  }

 private:
  smart_ptr<Database> mDatabase{new Database(kStorage_Disk, false)};
  smart_ptr<Table> mTable;
  smart_ptr<FailingMethod> mMethod{new FailingMethod()};
};

// A refused write of the record leaves the data of the kinds kept in chains
// that take no index as they were.
TEST(ChainDataRollback, RefusedWriteKeepsTheStoredData) {
  for (ChainKind const& kind : kChainKinds) {
    SCOPED_TRACE(kind.mName);
    test::TempFolder folder;
    ChainTable data(kind, folder);
    std::string const before = "the stored bytes";
    data.Add(before, 1);
    data.Add(before, 2);
    data.Update(2, "other bytes, longer than the stored ones", 3, true);
    ASSERT_TRUE(data.table().put_RecID(1));
    EXPECT_EQ(data.Read(2), before);
    EXPECT_EQ(data.Number().get_Value()->get_Long(), 2);
    EXPECT_TRUE(data.table().DiagnoseStream(nullptr, kVerbose_Normal));
  }
}

// Data too large to hold in memory come back as well, and a write that goes
// through leaves no segment of the replaced data behind.
TEST(ChainDataRollback, LargeDataComeBackAndLeaveNothingBehind) {
  uint32_t const size = ZBlob::kStreamedSize + 4096;
  auto pattern = [](char seed) {
    std::string data(size, '\0');
    for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + (i / 5) % 19);
    return data;
  };
  for (ChainKind const& kind : kChainKinds) {
    SCOPED_TRACE(kind.mName);
    test::TempFolder folder;
    ChainTable data(kind, folder, 1u << 16);
    std::string const before = pattern('a');
    data.Add("a few bytes", 1);
    uint32_t const recID = data.Add(before, 2);
    uint32_t const used = data.UsedSegments();
    data.Update(recID, pattern('k'), 3, true);
    ASSERT_TRUE(data.table().put_RecID(1));
    EXPECT_TRUE(data.Read(recID) == before);
    EXPECT_EQ(data.Number().get_Value()->get_Long(), 2);
    EXPECT_EQ(data.UsedSegments(), used) << "the refused write's chain is freed";
    EXPECT_TRUE(data.table().DiagnoseStream(nullptr, kVerbose_Normal));

    std::string const after = pattern('m');
    data.Update(recID, after, 3, false);
    EXPECT_EQ(data.UsedSegments(), used) << "the replaced chain is freed once the write is over";
    EXPECT_TRUE(data.Read(recID) == after);
    EXPECT_EQ(data.Number().get_Value()->get_Long(), 3);
    EXPECT_TRUE(data.table().DiagnoseStream(nullptr, kVerbose_Normal));
  }
}

// Every record written from one value gets a chain of its own.
TEST(ChainDataRollback, OneValueWrittenToEveryRecordGivesEachItsOwnChain) {
  for (ChainKind const& kind : kChainKinds) {
    SCOPED_TRACE(kind.mName);
    test::TempFolder folder;
    ChainTable data(kind, folder);
    for (int32_t n : {1, 2, 3}) data.Add("old", n);
    uint32_t const used = data.UsedSegments();
    ASSERT_TRUE(data.table().put_RecID(1));
    std::string const shared = "the same bytes for every record";
    data.Data().WriteData(shared.data(), static_cast<uint32_t>(shared.size()));
    data.table().UpdateAllRecords(nullptr);
    EXPECT_TRUE(data.table().DiagnoseStream(nullptr, kVerbose_Normal));
    for (uint32_t recID : {1u, 2u, 3u}) EXPECT_EQ(data.Read(recID), shared) << recID;
    EXPECT_EQ(data.UsedSegments(), used);
    data.Update(1, "changed", 7, false);
    EXPECT_EQ(data.Read(2), shared);
    EXPECT_EQ(data.Read(3), shared);
    EXPECT_TRUE(data.table().DiagnoseStream(nullptr, kVerbose_Normal));
  }
}

INSTANTIATE_TEST_SUITE_P(Writes, TextIndexUpkeep, ::testing::Bool(),
                         [](::testing::TestParamInfo<bool> const& write) {
                           return write.param ? "FieldByField" : "WholeRecord";
                         });

}  // namespace
}  // namespace text_index_upkeep_test
}  // namespace tqr
