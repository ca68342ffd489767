// Sequences made through the database: the numbers they hand out, their
// limits and cycles, the values per connection, renames, their schema item
// across a close and an open, and auto-drop.
#include "zkernel/catalog/objects/sequence.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using test::ErrorOf;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

std::string Utf8(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

struct Parameters {
  int64_t minimum = gSequenceDefaultMinValue;
  int64_t maximum = gSequenceDefaultMaxValue;
  int64_t increment = gSequenceDefaultIncrementValue;
  bool cycled = false;
  int64_t start = gSequenceDefaultMinValue;
};

class Sequences : public ::testing::Test {
 protected:
  void SetUp() override { mDatabase = Make(true); }
  void TearDown() override {
    ClearCurrentClientContext();
    if (mDatabase) mDatabase->Close();
  }

  smart_ptr<Database> Make(bool create) {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "numbers.zdb").c_str())));
    if (create)
      database->Create();
    else
      database->Open();
    return database;
  }
  void Reopen() {
    mDatabase->Close();
    mDatabase = nullptr;
    mDatabase = Make(false);
  }
  smart_ptr<Sequence> Create(char16_t const* name, Parameters const& p = {}, bool temporary = false,
                             bool autoDropped = false) {
    return mDatabase->CreateSequence(String(name), autoDropped, temporary, p.minimum, p.maximum, p.increment,
                                     p.cycled, p.start);
  }
  static std::vector<int64_t> Take(Sequence& sequence, int count) {
    std::vector<int64_t> values;
    for (int i = 0; i < count; ++i) values.push_back(sequence.NextValue());
    return values;
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
};

TEST_F(Sequences, DefaultsCountUpFromOneAndANamelessOneIsNamedByItsId) {
  smart_ptr<Sequence> sequence = Create(u"");
  EXPECT_EQ(Utf8(sequence->get_Name()), "Sequence_1");
  EXPECT_EQ(Take(*sequence, 3), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(sequence->get_CurrentValue(), 4);
  EXPECT_EQ(sequence->get_MaxValue(), kMax - 1);
  EXPECT_FALSE(sequence->get_IsCycled());
}

TEST_F(Sequences, LimitsStopOneStepEarlyOrStartOverWhenCycled) {
  struct Case {
    char const* name;
    Parameters parameters;
    std::vector<int64_t> handedOut;
    int64_t currentAfter;
  };
  std::vector<Case> const cases = {
      {"up to 3", {1, 3, 1, false, 1}, {1, 2}, 3},
      {"up to 3, cycled", {1, 3, 1, true, 1}, {1, 2, 3, 1, 2, 3, 1}, 2},
      {"down from 10", {1, 10, -1, false, 10}, {10, 9, 8, 7, 6, 5, 4, 3, 2}, 1},
      // The sum leaves the 64-bit range: no wrap round into numbers handed out before.
      {"past the largest", {kMin, kMax, 2, false, kMax - 3}, {kMax - 3}, kMax - 1},
      {"past the smallest", {kMin, kMax, -2, false, kMin + 3}, {kMin + 3}, kMin + 1},
      {"past the largest, cycled", {kMin, kMax, 2, true, kMax - 3}, {kMax - 3, kMax - 1, kMax - 3}, kMax - 1},
  };
  int number = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string const name = u"s" + std::u16string(1, static_cast<char16_t>(u'a' + number++));
    smart_ptr<Sequence> sequence = Create(name.c_str(), c.parameters);
    EXPECT_EQ(Take(*sequence, static_cast<int>(c.handedOut.size())), c.handedOut);
    if (!c.parameters.cycled) {
      EXPECT_EQ(ErrorOf([&] { sequence->NextValue(); }), ERR_SEQUENCE_LIMIT_REACHED);
      EXPECT_EQ(ErrorOf([&] { sequence->NextValue(); }), ERR_SEQUENCE_LIMIT_REACHED) << "still refused";
    }
    EXPECT_EQ(sequence->get_CurrentValue(), c.currentAfter);
  }
}

TEST_F(Sequences, EachConnectionSeesTheValueItGotItself) {
  smart_ptr<Sequence> sequence = Create(u"orders");
  GetClientContext()->ConnectionId = 7;
  EXPECT_TRUE(sequence->get_CurrVal().isNull);
  EXPECT_EQ(sequence->NextValue(), 1);
  GetClientContext()->ConnectionId = 8;
  EXPECT_TRUE(sequence->get_CurrVal().isNull) << "another connection got the value";
  EXPECT_FALSE(sequence->get_CurrValGlobal().isNull);
  EXPECT_EQ(sequence->get_CurrValGlobal().value, 1);
  EXPECT_EQ(sequence->NextValue(), 2);
  GetClientContext()->ConnectionId = 7;
  EXPECT_EQ(sequence->get_CurrVal().value, 1);
  GetClientContext()->ConnectionId = 0;
  EXPECT_EQ(sequence->get_CurrVal().value, 2) << "a local call sees the global value";
  mDatabase->OnClientDestroy(7);
  GetClientContext()->ConnectionId = 7;
  EXPECT_TRUE(sequence->get_CurrVal().isNull) << "the connection went";
  GetClientContext()->ConnectionId = 8;
  EXPECT_EQ(sequence->get_CurrVal().value, 2);
}

TEST_F(Sequences, RefusedValuesAndParametersChangeNothing) {
  smart_ptr<Sequence> sequence = Create(u"s", {1, 100, 1, false, 10});
  EXPECT_EQ(ErrorOf([&] { sequence->put_CurrentValue(9); }), ERR_SEQUENCE_BAD_VALUE) << "below the start";
  EXPECT_EQ(ErrorOf([&] { sequence->put_CurrentValue(101); }), ERR_SEQUENCE_BAD_VALUE) << "above the maximum";
  EXPECT_EQ(sequence->get_CurrentValue(), 10);
  sequence->put_CurrentValue(10);
  sequence->put_CurrentValue(100);
  EXPECT_EQ(sequence->get_CurrentValue(), 100);

  smart_ptr<Sequence> any = Create(u"any", {kMin, kMax, 1, false, kMin});
  EXPECT_EQ(ErrorOf([&] { any->put_CurrentValue(kMax); }), ERR_SEQUENCE_BAD_VALUE);
  EXPECT_EQ(ErrorOf([&] { any->put_CurrentValue(kMin); }), ERR_SEQUENCE_BAD_VALUE);

  struct Case {
    char const* name;
    Parameters parameters;
    uint32_t code;
  };
  std::vector<Case> const cases = {
      {"increment 0", {1, 10, 0, false, 1}, ERR_SEQUENCE_BAD_INCREMENT_VALUE},
      {"maximum below minimum", {10, 1, 1, false, 5}, ERR_SEQUENCE_BOUNDARY_ERROR},
      {"start below", {5, 10, 1, false, 4}, ERR_SEQUENCE_BAD_START_VALUE},
      {"start above", {5, 10, 1, false, 11}, ERR_SEQUENCE_BAD_START_VALUE}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Parameters const& p = c.parameters;
    EXPECT_EQ(ErrorOf([&] { sequence->SetParameters(p.minimum, p.maximum, p.increment, p.start); }), c.code);
    EXPECT_EQ(sequence->get_MinValue(), 1);
    EXPECT_EQ(sequence->get_MaxValue(), 100);
    EXPECT_EQ(sequence->get_IncrementValue(), 1);
    EXPECT_EQ(sequence->get_CurrentValue(), 100);
    EXPECT_EQ(ErrorOf([&] { Create(u"other", p); }), c.code) << "creation checks the same";
  }
  sequence->SetParameters(-5, 5, -1, 0);
  EXPECT_EQ(sequence->get_CurrentValue(), 0);
  EXPECT_EQ(sequence->NextValue(), 0);
  EXPECT_EQ(sequence->NextValue(), -1);
}

TEST_F(Sequences, RenamesAreCheckedAndMoveTheNameInTheDatabase) {
  smart_ptr<Sequence> sequence = Create(u"first");
  Create(u"second");
  struct Case {
    char const* name;
    String newName;
    uint32_t code;
  };
  std::vector<Case> const cases = {
      {"another sequence has it", String(u"SECOND"), ERR_SEQUENCE_NAME_NOT_UNIQUE},
      {"empty", String(), ERR_SEQUENCE_BAD_NAME},
      {"leading minus", String(u"-x"), ERR_SEQUENCE_BAD_NAME},
      {"129 units", String(std::u16string(129, u'a').c_str()), ERR_SEQUENCE_BAD_NAME}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { sequence->put_Name(c.newName); }), c.code);
    EXPECT_EQ(Utf8(sequence->get_Name()), "first");
  }
  sequence->put_Name(String(u"FIRST"));
  EXPECT_EQ(Utf8(sequence->get_Name()), "first") << "letter case alone changes nothing";
  sequence->put_Name(String(u"renamed"));
  EXPECT_EQ(mDatabase->get_Sequence(String(u"renamed")).get(), sequence.get());
  StWarningsModeSaver const quiet;
  EXPECT_FALSE(mDatabase->get_Sequence(String(u"first")));
}

// A check constraint drawing on a sequence.
class Check final : public UnknownJoined<UnknownImpl<I_Unknown>, Consumer_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)}, {0, 0}};
    return table;
  }
  int32_t get_ConsumerKind() const override { return 9; }
  String get_ConsumerName() const override { return String(u"constraint 'positive'"); }
};

TEST_F(Sequences, ASequenceACheckConstraintUsesKeepsItsName) {
  smart_ptr<Sequence> sequence = Create(u"checked");
  smart_ptr<Check> check(new Check());
  check->RegisterUsed(smart_ptr<I_Unknown>(sequence.get()), Sequence_Imp::kObjectKind);
  EXPECT_EQ(ErrorOf([&] { sequence->put_Name(String(u"renamed")); }), ERR_SEQUENCE_IN_USE);
  EXPECT_EQ(Utf8(sequence->get_Name()), "checked");
  EXPECT_EQ(mDatabase->get_Sequence(String(u"checked")).get(), sequence.get());
  EXPECT_EQ(ErrorOf([&] { mDatabase->DropSequence(sequence.get()); }), ERR_SEQUENCE_IN_USE);
  EXPECT_EQ(mDatabase->get_SequenceCount(), 1u);
}

TEST_F(Sequences, TheDefinitionAndCurrentValueOutliveAClose) {
  smart_ptr<Sequence> sequence = Create(u"kept", {-50, 50, 5, false, -10}, false, true);
  Take(*sequence, 3);
  sequence->put_IsCycled(true);
  sequence->put_Name(String(u"kept2"));
  int32_t const id = sequence->get_ID();
  Create(u"passing", {}, true);
  sequence = nullptr;
  Reopen();
  smart_ptr<Sequence> again = mDatabase->get_Sequence(String(u"kept2"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get_ID(), id);
  EXPECT_EQ(again->get_MinValue(), -50);
  EXPECT_EQ(again->get_MaxValue(), 50);
  EXPECT_EQ(again->get_IncrementValue(), 5);
  EXPECT_EQ(again->get_StartValue(), -10);
  EXPECT_TRUE(again->get_IsCycled());
  EXPECT_TRUE(again->get_IsAutoDropped());
  EXPECT_FALSE(again->get_IsTemporary());
  EXPECT_EQ(again->get_CurrentValue(), 5);
  EXPECT_TRUE(again->get_CurrValGlobal().isNull) << "handed-out values live in memory only";
  EXPECT_EQ(again->NextValue(), 5);
  EXPECT_EQ(mDatabase->get_SequenceCount(), 1u) << "the temporary one left nothing";
  EXPECT_GT(Create(u"later")->get_ID(), id) << "IDs continue above the stored ones";
  Reopen();
  EXPECT_EQ(mDatabase->get_Sequence(String(u"kept2"))->get_CurrentValue(), 10);
}

TEST_F(Sequences, HandingOutNumbersIsNoSchemaChange) {
  smart_ptr<Sequence> sequence = Create(u"counted");
  uint64_t const before = mDatabase->get_SchemaChangesCounter(true);
  Take(*sequence, 3);
  sequence->put_CurrentValue(1);
  EXPECT_EQ(mDatabase->get_SchemaChangesCounter(true), before);
  sequence->put_IsCycled(true);
  EXPECT_GT(mDatabase->get_SchemaChangesCounter(true), before) << "a definition change counts";
}

TEST_F(Sequences, ADamagedItemIsSkippedAndItsIdStaysReserved) {
  struct Case {
    char const* name;
    int32_t attribute;
    int64_t value;
    bool text;
  };
  std::vector<Case> const cases = {{"increment 0", -2007, 0, false},
                                   {"maximum below minimum", -2005, -5, false},
                                   {"start outside", -2006, 0, false},
                                   {"bad name", -2002, 0, true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    smart_ptr<Sequence> damaged = Create(u"damaged");
    smart_ptr<Sequence> sound = Create(u"sound");
    int32_t const damagedId = damaged->get_ID();
    auto* schema = dynamic_cast<SysTablesSchema*>(mDatabase->get_Schema().get());
    auto* stored = dynamic_cast<I_SchemaStorable_Impl*>(
        static_cast<I_SchemaStorable*>(damaged->QueryInterface(I_SchemaStorable::kInterfaceId)));
    ASSERT_TRUE(schema && stored);
    uint32_t const item = static_cast<uint32_t>(stored->get_SchemaID());
    uint32_t const row = *CatalogueRowOfId(c.attribute);
    String const badName(u"-bad");
    if (c.text)
      schema->get_Store().PutString(item, row, &badName, true);
    else
      schema->get_Store().PutLLong(item, row, c.value, true);
    damaged = nullptr;
    sound = nullptr;
    Reopen();
    StWarningsModeSaver const quiet;
    EXPECT_EQ(mDatabase->get_SequenceCount(), 1u);
    ASSERT_TRUE(mDatabase->get_Sequence(String(u"sound")));
    EXPECT_GT(Create(u"next")->get_ID(), damagedId);
    // The next case starts from a database of its own.
    mDatabase->Close();
    mDatabase->ThrowOut();
    mDatabase = Make(true);
  }
}

TEST_F(Sequences, ADroppedSequenceLeavesTheSchema) {
  smart_ptr<Sequence> sequence = Create(u"gone");
  Create(u"stays");
  mDatabase->DropSequence(sequence.get());
  StWarningsModeSaver const quiet;
  EXPECT_FALSE(mDatabase->get_Sequence(String(u"gone")));
  sequence = nullptr;
  Reopen();
  EXPECT_FALSE(mDatabase->get_Sequence(String(u"gone")));
  EXPECT_TRUE(mDatabase->get_Sequence(String(u"stays")));
}

TEST_F(Sequences, AReadOnlyDatabaseRefusesChangesToStoredSequencesOnly) {
  smart_ptr<Sequence> sequence = Create(u"stored");
  mDatabase->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { sequence->put_Name(String(u"other")); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { Create(u"more"); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { mDatabase->DropSequence(sequence.get()); }), ERR_DB_READ_ONLY);
  // A number it could not keep would be handed out again after the open.
  EXPECT_EQ(ErrorOf([&] { sequence->NextValue(); }), ERR_DB_READ_ONLY);
  EXPECT_EQ(ErrorOf([&] { sequence->put_CurrentValue(5); }), ERR_DB_READ_ONLY);
  smart_ptr<Sequence> temporary = Create(u"temporary", {}, true);
  EXPECT_LT(temporary->get_ID(), 0);
  temporary->put_Name(String(u"renamed"));
  EXPECT_EQ(Utf8(temporary->get_Name()), "renamed");
  EXPECT_EQ(temporary->NextValue(), 1);
  mDatabase->put_IsReadOnly(false);
  EXPECT_EQ(sequence->NextValue(), 1) << "the refused draws took no number";
}

// A user of sequences, as a field with a default expression is.
class User final : public UnknownJoined<UnknownImpl<I_Unknown>, Consumer_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {{I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)}, {0, 0}};
    return table;
  }
  int32_t get_ConsumerKind() const override { return 6; }
};

TEST_F(Sequences, AnAutoDroppedSequenceGoesWithItsOnlyUser) {
  smart_ptr<Sequence> automatic = Create(u"automatic", {}, false, true);
  smart_ptr<Sequence> plain = Create(u"plain");
  smart_ptr<User> first(new User());
  smart_ptr<User> second(new User());
  first->RegisterUsed(smart_ptr<I_Unknown>(automatic.get()), Sequence_Imp::kObjectKind);
  second->RegisterUsed(smart_ptr<I_Unknown>(automatic.get()), Sequence_Imp::kObjectKind);
  first->RegisterUsed(smart_ptr<I_Unknown>(plain.get()), Sequence_Imp::kObjectKind);
  first->NotifyGoods();
  EXPECT_EQ(mDatabase->get_SequenceCount(), 2u) << "two users: it stays";
  second->DropUsed(Sequence_Imp::kObjectKind);
  first->NotifyGoods();
  EXPECT_EQ(mDatabase->get_SequenceCount(), 1u);
  EXPECT_EQ(mDatabase->get_Sequence(1u).get(), plain.get()) << "only the auto-dropped one goes";
  EXPECT_EQ(first->get_UsedCount(), 1u) << "the user forgot it";

  smart_ptr<Sequence> kept = Create(u"kept", {}, false, true);
  second->RegisterUsed(smart_ptr<I_Unknown>(kept.get()), Sequence_Imp::kObjectKind);
  mDatabase->put_IsReadOnly(true);
  second->NotifyGoods();
  mDatabase->put_IsReadOnly(false);
  EXPECT_EQ(mDatabase->get_SequenceCount(), 2u) << "a read-only database keeps it";
  EXPECT_EQ(second->get_UsedCount(), 1u) << "and its user still uses it";
}

TEST(SequencesInMemory, ASequenceOfADatabaseInMemoryIsTemporary) {
  smart_ptr<Database> memory(new Database(kStorage_RAM, false));
  memory->put_Location(smart_ptr<I_Location>(CreateDiskLocation("memory.zdb")));
  memory->Create();
  smart_ptr<Sequence> sequence = memory->CreateSequence(String(u"s"), false, false, 1, 10, 1, false, 1);
  EXPECT_TRUE(sequence->get_IsTemporary());
  EXPECT_LT(sequence->get_ID(), 0);
  EXPECT_EQ(sequence->NextValue(), 1);
  sequence->put_Name(String(u"t"));
  EXPECT_EQ(memory->get_Sequence(String(u"t")).get(), sequence.get());
  memory->Close();
}

}  // namespace
}  // namespace tqr
