// The link of an ObjectPtr field through the faces every link answers, on a
// database on disk: the generic counts and searches give what the field's
// own operations give, changes of pairs made there land in the column, link
// triggers fire around them, walks over a table pointing at itself end on a
// circle of pointers, the link keeps no key-value stores, its table may not
// be emptied under it, and all of it comes back after a reopen.
//
//   targets   1  2  3  4
//   holders   owner: 1 -> 1, 2 -> 3, 3 -> NULL, 4 -> 1, 5 -> 2   (link "owns")
//   nodes     parent: 1 -> 3, 2 -> 1, 3 -> 2, 4 -> 2, 5 -> NULL   (link "up")
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/set_members.h"
#include "support/stub_trigger.h"
#include "support/temp_folder.h"
#include "zkernel/catalog/binary_links/link_key_values.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/fld_object_ptr.h"
#include "zkernel/catalog/links/i_link2.h"
#include "zkernel/catalog/links/link_imp.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/attachments/foreign_plugin.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/rowsets/row_set.h"

namespace tqr {
namespace {

using test::ErrorOf;
using Ids = std::vector<uint32_t>;
using Pointers = std::vector<int64_t>;  // -1: NULL

constexpr uint32_t kNone = 0;  // a pointer that is NULL

Ids Sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

Ids IdsOf(smart_ptr<I_RowSet> const& set) {
  return set ? Sorted(test::Members(set->get_Set())) : Ids{};
}

Ids IdsOf(smart_ptr<I_Set> const& set) {
  return Sorted(test::Members(set));
}

std::string MessageOf(std::function<void()> const& action) {
  try {
    action();
  } catch (xException const& error) {
    return error.get_ErrorString().getBufferUtf8();
  }
  return std::string();
}

class PointerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDatabase = MakeDatabase();
    mDatabase->Create();
    targets = NewTable(u"targets");
    holders = NewTable(u"holders");
    nodes = NewTable(u"nodes");
    AddField(*targets, u"name", kTypeLong, kFieldFlagNullable);
    AddPointer(*holders, u"owner", *targets, u"owns");
    AddPointer(*nodes, u"parent", *nodes, u"up");
    for (int i = 0; i < 4; ++i) {
      targets->SetBlank(kValueAccess_ForAdd);
      targets->AddRecord();
    }
    for (uint32_t pointer : {1u, 3u, kNone, 1u, 2u}) AddRecord(*holders, u"owner", pointer);
    // A node may point only at a node that exists.
    for (int i = 0; i < 5; ++i) AddRecord(*nodes, u"parent", kNone);
    for (LinkPair const& childOf : {LinkPair{3, 1}, LinkPair{1, 2}, LinkPair{2, 3}, LinkPair{2, 4}})
      Pointer(*nodes, u"parent").LinkRecords(childOf[0], childOf[1]);
  }

  void TearDown() override {
    targets = nullptr;
    holders = nullptr;
    nodes = nullptr;
    if (mDatabase) mDatabase->Close();
  }

  smart_ptr<Database> MakeDatabase() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "pointers.zdb").c_str())));
    return database;
  }

  void Reopen() {
    targets = nullptr;
    holders = nullptr;
    nodes = nullptr;
    mDatabase->Close();
    mDatabase = MakeDatabase();
    mDatabase->Open();
    targets = smart_ptr<I_Table>(Db().FindTable(String(u"targets")));
    holders = smart_ptr<I_Table>(Db().FindTable(String(u"holders")));
    nodes = smart_ptr<I_Table>(Db().FindTable(String(u"nodes")));
    ASSERT_TRUE(targets && holders && nodes);
  }

  smart_ptr<I_Table> NewTable(char16_t const* name) {
    return mDatabase->CreateTable(String(name), kTblPermanent, kStorage_Default, 0);
  }
  static void AddField(I_Table& table, char16_t const* name, uint32_t type, uint16_t flags) {
    table.CreateField(String(name), type, flags, nullptr);
  }
  static void AddPointer(I_Table& table, char16_t const* name, I_Table& target, char16_t const* linkName) {
    smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(&target))));
    properties->Add(smart_ptr<I_Property>(new Prop_LinkName(String(linkName))));
    table.CreateField(String(name), kTypeObjectPtr, kFieldFlagNullable, properties);
  }
  void AddRecord(I_Table& table, char16_t const* field, uint32_t pointer) {
    table.SetBlank(kValueAccess_ForAdd);
    I_Value* value = Pointer(table, field).get_ValueForUpdate(kValueAccess_ForAdd);
    if (pointer == kNone)
      value->put_IsNull(true);
    else
      value->put_ULong(pointer);
    table.AddRecord();
  }

  I_DatabaseEx& Db() { return *dynamic_cast<I_DatabaseEx*>(mDatabase.get()); }
  static I_TableEx& TableEx(I_Table& table) {
    return *static_cast<I_TableEx*>(table.QueryInterface(kIID_TableEx));
  }
  static ZObjectPtr& Pointer(I_Table& table, char16_t const* name) {
    auto* pointer = dynamic_cast<ZObjectPtr*>(TableEx(table).FindField(String(name)));
    if (!pointer) throw xFieldError(ERR_FIELD_NOT_FOUND, name);
    return *pointer;
  }
  // The faces of a pointer field's link, as any caller of a link reaches them.
  static I_Link& LinkOf(I_Table& table, char16_t const* name) {
    auto* link = static_cast<I_Link*>(Pointer(table, name).QueryInterface(kIID_Link));
    if (!link) throw xLinkError(ERR_LINK_NOT_FOUND, name);
    return *link;
  }
  static I_LinkEx& Ex(I_Link& link) { return *LinkExOf(&link); }
  static I_Link2& Two(I_Link& link) { return *static_cast<I_Link2*>(link.QueryInterface(kIID_Link2)); }

  // The stored pointer of each existing record, NULL as -1.
  static Pointers StoredPointers(I_Table& table, char16_t const* name) {
    ZObjectPtr& pointer = Pointer(table, name);
    smart_ptr<I_Value> value = pointer.get_Value()->Clone(false);
    Pointers pointers;
    for (uint32_t record = 1; record <= TableEx(table).get_PhysicalRecordCount(); ++record) {
      if (!TableEx(table).get_RecordExists(record)) continue;
      pointer.ReadValueInto(record, *value);
      pointers.push_back(value->get_IsNull() ? -1 : int64_t{value->get_ULong()});
    }
    return pointers;
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  smart_ptr<I_Table> targets, holders, nodes;
};

// One question asked through the generic face and of the field itself, with
// the answer the data give.
struct Question {
  std::string what;
  std::function<Ids()> generic;
  std::function<Ids()> own;
  Ids expected;
};

std::vector<Question> QuestionsOf(I_Link& link, ZObjectPtr& field, I_Table* one, I_Table* many) {
  I_LinkEx& ex = *LinkExOf(&link);
  auto& two = *static_cast<I_Link2*>(link.QueryInterface(kIID_Link2));
  auto count = [](uint32_t n) { return Ids{n}; };
  std::vector<Question> questions;
  // From a target record to the holders pointing at it.
  std::vector<std::pair<uint32_t, Ids>> const byTarget = {{1, {1, 4}}, {2, {5}}, {3, {2}}, {4, {}}, {9, {}}};
  for (auto const& [left, holding] : byTarget) {
    std::string const at = " of target " + std::to_string(left);
    questions.push_back(
        {"CountLinked" + at,
         [&ex, one, many, l = left] { return Ids{ex.CountLinked(l, one, many, kFromParentToChild)}; },
         [&field, count, l = left] { return count(field.CountLinkedRight(l)); },
         Ids{static_cast<uint32_t>(holding.size())}});
    questions.push_back(
        {"FindLinked" + at,
         [&ex, one, many, l = left] { return IdsOf(ex.FindLinked(l, one, many, kFromParentToChild)); },
         [&field, l = left] { return IdsOf(field.FindLinkedRight(l)); }, holding});
    questions.push_back({"FindExclusivelyLinked" + at,
                         [&ex, one, many, l = left] {
                           return IdsOf(ex.FindExclusivelyLinked(l, one, many, kFromParentToChild));
                         },
                         [&field, l = left] { return IdsOf(field.FindLinkedRight(l)); }, holding});
    questions.push_back({"FindLinkedFrom1ToMany" + at,
                         [&two, l = left] { return IdsOf(two.FindLinkedFrom1ToMany(l)); },
                         [&field, l = left] { return IdsOf(field.FindLinkedRight(l)); }, holding});
  }
  // From a holder to the target it points at.
  std::vector<std::pair<uint32_t, Ids>> const byHolder = {{1, {1}}, {2, {3}}, {3, {}},
                                                          {4, {1}}, {5, {2}}, {9, {}}};
  for (auto const& [right, reached] : byHolder) {
    std::string const at = " of holder " + std::to_string(right);
    questions.push_back(
        {"CountLinked" + at,
         [&ex, one, many, r = right] { return Ids{ex.CountLinked(r, many, one, kFromParentToChild)}; },
         [&field, r = right] { return Ids{field.FindLinkedLeft(r) ? 1u : 0u}; },
         Ids{static_cast<uint32_t>(reached.size())}});
    questions.push_back(
        {"FindLinked" + at,
         [&ex, one, many, r = right] { return IdsOf(ex.FindLinked(r, many, one, kFromParentToChild)); },
         [&field, r = right] { return IdsOf(field.FindLinkedLeft(r)); }, reached});
    questions.push_back({"CountLinkedFromManyTo1" + at,
                         [&two, r = right] { return Ids{two.CountLinkedFromManyTo1(r)}; },
                         [&field, r = right] { return Ids{field.get_IsRightLinked(r) ? 1u : 0u}; },
                         Ids{static_cast<uint32_t>(reached.size())}});
  }
  questions.push_back({"FindAllLinked of the holders",
                       [&ex, one, many] { return IdsOf(ex.FindAllLinked(one, many, kFromParentToChild)); },
                       [&field] { return IdsOf(field.FindAllLinkedRight()); }, Ids{1, 2, 4, 5}});
  questions.push_back({"FindAllLinked of the targets",
                       [&ex, one, many] { return IdsOf(ex.FindAllLinked(many, one, kFromParentToChild)); },
                       [&field] { return IdsOf(field.FindAllLinkedLeft()); }, Ids{1, 2, 3}});
  questions.push_back({"FindAllLinkedInManyTable", [&two] { return IdsOf(two.FindAllLinkedInManyTable()); },
                       [&field] { return IdsOf(field.FindAllLinkedRight()); }, Ids{1, 2, 4, 5}});
  questions.push_back({"FindAllLinkedIn1Table", [&two] { return IdsOf(two.FindAllLinkedIn1Table()); },
                       [&field] { return IdsOf(field.FindAllLinkedLeft()); }, Ids{1, 2, 3}});
  questions.push_back({"FindLinkedAsBitSet of holders 2, 3 and 5",
                       [&ex, one, many] {
                         smart_ptr<ArraySet> set(new ArraySet(3));
                         for (uint32_t record : {2u, 3u, 5u}) set->Append(record);
                         return IdsOf(
                             ex.FindLinkedAsBitSet(MakeNewRowSet(set), many, one, kFromParentToChild));
                       },
                       [&field] {
                         Ids all;
                         for (uint32_t record : {2u, 3u, 5u})
                           for (uint32_t id : IdsOf(field.FindLinkedLeft(record))) all.push_back(id);
                         return Sorted(all);
                       },
                       Ids{2, 3}});
  questions.push_back({"get_Count", [&ex] { return Ids{ex.get_Count()}; },
                       [&field] { return Ids{field.get_Count()}; }, Ids{4}});
  questions.push_back(
      {"get_IsLinked of (1, 4), (3, 2), (1, 2), (0, 3)",
       [&ex] {
         Ids linked;
         for (LinkPair const& pair : {LinkPair{1, 4}, LinkPair{3, 2}, LinkPair{1, 2}, LinkPair{0, 3}})
           linked.push_back(ex.get_IsLinked(pair) ? 1 : 0);
         return linked;
       },
       [&field] {
         Ids linked;
         for (LinkPair const& pair : {LinkPair{1, 4}, LinkPair{3, 2}, LinkPair{1, 2}, LinkPair{0, 3}})
           linked.push_back(field.get_IsLinked(pair[0], pair[1]) ? 1 : 0);
         return linked;
       },
       Ids{1, 1, 0, 0}});
  return questions;
}

void AskAll(std::vector<Question> const& questions) {
  for (Question const& q : questions) {
    SCOPED_TRACE(q.what);
    EXPECT_EQ(q.generic(), q.expected) << "through the link's face";
    EXPECT_EQ(q.own(), q.expected) << "through the field";
  }
}

TEST_F(PointerLinkTest, TheGenericFaceAnswersWhatTheFieldsOwnOperationsAnswer) {
  I_Link& link = LinkOf(*holders, u"owner");
  AskAll(QuestionsOf(link, Pointer(*holders, u"owner"), targets.get(), holders.get()));

  I_LinkEx& ex = Ex(link);
  I_Link2& two = Two(link);
  EXPECT_EQ(ex.get_Kind(), kLink_ObjectPtr);
  EXPECT_STREQ(LinkKind2String(ex.get_Kind()), "ObjectPtr");
  EXPECT_EQ(ex.get_BranchCount(), 2u);
  EXPECT_EQ(ex.get_LinkName(), String(u"owns"));
  EXPECT_EQ(ex.get_ID(), Pointer(*holders, u"owner").get_LinkID());
  EXPECT_EQ(ex.get_Database().get(), static_cast<I_Database*>(mDatabase.get()));
  EXPECT_EQ(ex.get_Table(1).get(), targets.get());
  EXPECT_EQ(ex.get_Table(2).get(), holders.get());
  EXPECT_EQ(ex.get_Owner().get(), targets.get());
  EXPECT_TRUE(ex.get_IsBetween(holders.get(), targets.get()));
  EXPECT_FALSE(ex.get_IsTemporary());
  EXPECT_FALSE(ex.get_IsSystem());
  EXPECT_EQ(two.get_LeftType(), kLinkSide_One);
  EXPECT_EQ(two.get_RightType(), kLinkSide_Many);
  EXPECT_FALSE(two.get_IsRecursive());
  EXPECT_EQ(two.GetDirection(targets.get(), holders.get()), kLinkDirection_LeftToRight);
  EXPECT_EQ(two.GetDirection(holders.get(), targets.get()), kLinkDirection_RightToLeft);
  EXPECT_EQ(two.get_OppositeTable(holders.get()).get(), targets.get());
  EXPECT_EQ(Db().get_Link(String(u"owns")).get(), &link);
  EXPECT_EQ(TableEx(*targets).get_Link(String(u"owns")).get(), &link);

  // A walk is for a table pointing at itself.
  EXPECT_EQ(ErrorOf([&] { ex.FindDescendants(1u, targets.get(), kAllLevels, false, false); }),
            ERR_LINK_MUST_BE_RECURSIVE);
  EXPECT_EQ(ErrorOf([&] { two.FindAncestors(1u, 1, false, false); }), ERR_LINK_MUST_BE_RECURSIVE);

  // The link counts what it is asked, a question about tables it does not
  // join included.
  Statistics const* statistics = ex.get_Statistics();
  ASSERT_NE(statistics, nullptr);
  int64_t const found = statistics->Get(Link_Statistics::kFindLinked);
  int64_t const strangers = statistics->Get(Link_Statistics::kCountLinked);
  ex.FindLinked(1, targets.get(), holders.get(), kFromParentToChild);
  EXPECT_EQ(ex.CountLinked(1, nodes.get(), targets.get(), kFromParentToChild), 0u);
  EXPECT_EQ(statistics->Get(Link_Statistics::kFindLinked), found + 1);
  EXPECT_EQ(statistics->Get(Link_Statistics::kCountLinked), strangers + 1);

  // Every face counts on the field's one count.
  ZObjectPtr& field = Pointer(*holders, u"owner");
  uint32_t const references = field.get_RefsCount();
  two.AddRef();
  link.AddRef();
  EXPECT_EQ(field.get_RefsCount(), references + 2);
  two.Release();
  link.Release();
  EXPECT_EQ(field.get_RefsCount(), references);
}

// A pointer that names a record its target lacks (as damage leaves one)
// reaches no record through the generic face, and the link's diagnosis,
// also that of the whole database, reports it.
TEST_F(PointerLinkTest, ADanglingPointerReachesNothingAndIsDiagnosed) {
  I_Link& link = LinkOf(*holders, u"owner");
  ZObjectPtr& field = Pointer(*holders, u"owner");
  EXPECT_TRUE(Ex(link).DiagnoseToStream(nullptr, kVerbose_High));
  smart_ptr<I_Value> dangling = field.get_Value()->Clone(false);
  dangling->put_ULong(9);
  field.WriteValueFrom(3, *dangling);

  EXPECT_EQ(IdsOf(field.FindLinkedLeft(3)), Ids{9}) << "the field reports what it stores";
  EXPECT_EQ(Ex(link).FindLinked(3, holders.get(), targets.get(), kFromParentToChild), nullptr);
  EXPECT_EQ(Ex(link).CountLinked(3, holders.get(), targets.get(), kFromParentToChild), 0u);
  EXPECT_EQ(IdsOf(field.FindAllLinkedLeft()), (Ids{1, 2, 3})) << "no target record 9 among the linked";

  String text;
  smart_ptr<String_Stream> stream(new String_Stream(text));
  EXPECT_FALSE(Ex(link).DiagnoseToStream(static_cast<I_OStream*>(stream.get()), kVerbose_High));
  EXPECT_NE(std::string(text.getBufferUtf8()).find("3 - Target table RecID: 9 - does not exist"),
            std::string::npos)
      << text.getBufferUtf8();
  EXPECT_FALSE(mDatabase->Diagnose(smart_ptr<I_OStream>(), kVerbose_None))
      << "the database diagnoses its pointer links";
}

// Each change made through the generic face, and what the column holds
// afterwards.
TEST_F(PointerLinkTest, ChangesOfPairsThroughTheGenericFaceLandInTheColumn) {
  I_Link& link = LinkOf(*holders, u"owner");
  I_LinkEx& ex = Ex(link);
  I_Link2& two = Two(link);
  auto rights = [](std::initializer_list<uint32_t> ids) {
    smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size())));
    for (uint32_t id : ids) set->Append(id);
    return MakeNewRowSet(set);
  };
  struct Step {
    std::string what;
    std::function<void()> change;
    uint32_t error;
    Pointers pointers;
  } const steps[] = {
      {"LinkRecords2 (4, 3)", [&] { two.LinkRecords2(4, 3); }, 0, {1, 3, 4, 1, 2}},
      {"UnlinkRecords of the pair (1, 4)",
       [&] {
         ex.UnlinkRecords(LinkPair{1, 4});
       },
       0,
       {1, 3, 4, -1, 2}},
      {"LinkRecords of the pair (2, 4)",
       [&] {
         ex.LinkRecords(LinkPair{2, 4});
       },
       0,
       {1, 3, 4, 2, 2}},
      {"LinkRecords_RecToSet (3, {3, 4})",
       [&] {
         two.LinkRecords_RecToSet(3, rights({3, 4}));
       },
       0,
       {1, 3, 3, 3, 2}},
      {"UnlinkRecords of target 3",
       [&] { ex.UnlinkRecords(3, targets.get(), kFromParentToChild); },
       0,
       {1, -1, -1, -1, 2}},
      {"UnlinkRecords2 (2, 5)", [&] { two.UnlinkRecords2(2, 5); }, 0, {1, -1, -1, -1, -1}},
      {"a target record that does not exist",
       [&] { two.LinkRecords2(9, 1); },
       ERR_TABLE_RECORD_NOT_FOUND,
       {1, -1, -1, -1, -1}},
      {"a pair already linked",
       [&] {
         ex.LinkRecords(LinkPair{1, 1});
       },
       ERR_LINKED_RECORDS_ALREADY_LINKED,
       {1, -1, -1, -1, -1}},
      {"a pair not linked",
       [&] { two.UnlinkRecords2(2, 1); },
       ERR_LINKED_RECORDS_NOT_LINKED,
       {1, -1, -1, -1, -1}},
  };
  Statistics const* statistics = ex.get_Statistics();
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(ErrorOf(step.change), step.error);
    EXPECT_EQ(StoredPointers(*holders, u"owner"), step.pointers);
    // The index follows the column.
    ZObjectPtr& field = Pointer(*holders, u"owner");
    for (uint32_t target = 1; target <= 4; ++target) {
      Ids holding;
      for (uint32_t holder = 1; holder <= step.pointers.size(); ++holder)
        if (step.pointers[holder - 1] == target) holding.push_back(holder);
      EXPECT_EQ(IdsOf(field.FindLinkedRight(target)), holding) << "holders of target " << target;
    }
  }
  EXPECT_EQ(statistics->Get(Link_Statistics::kLinkRecords), 4) << "one pair, one pair, two pairs";
  EXPECT_EQ(statistics->Get(Link_Statistics::kUnlinkRecords), 3);
}

class LinkTrigger final : public test::StubTrigger {
 public:
  LinkTrigger(char16_t const* name, TriggeredTime time)
      : StubTrigger(name, time, kLinkTriggerEvent_Link | kLinkTriggerEvent_UnLink, kTriggeringObject_Link) {}
};

struct Fired {
  std::string trigger;
  uint32_t left;
  uint32_t right;
  bool linked;  // when the trigger ran
  bool operator==(Fired const&) const = default;
};
std::vector<Fired> gFired;

void PrintTo(Fired const& fired, std::ostream* out) {
  *out << fired.trigger << " (" << fired.left << ", " << fired.right << ") "
       << (fired.linked ? "linked" : "not");
}

// Restores the firer of link triggers a test installs.
class FirerScope {
 public:
  FirerScope()
      : mPrevious(SetLinkTriggerFirer([](I_Trigger& trigger, I_Link& link) {
          auto& base = dynamic_cast<Link_Imp&>(link);
          gFired.push_back({trigger.get_Name().getBufferUtf8(), base.get_CurrentLeft(),
                            base.get_CurrentRight(),
                            base.get_IsLinked(LinkPair{base.get_CurrentLeft(), base.get_CurrentRight()})});
        })) {
    gFired.clear();
  }
  ~FirerScope() { SetLinkTriggerFirer(mPrevious); }
  FirerScope(FirerScope const&) = delete;
  FirerScope& operator=(FirerScope const&) = delete;

 private:
  LinkTriggerFirer mPrevious;
};

TEST_F(PointerLinkTest, LinkTriggersFireAroundEveryPairLinkedOrUnlinked) {
  auto& base = dynamic_cast<Link_Imp&>(LinkOf(*holders, u"owner"));
  smart_ptr<LinkTrigger> before(new LinkTrigger(u"before", kTriggeredTime_Before));
  smart_ptr<LinkTrigger> after(new LinkTrigger(u"after", kTriggeredTime_After));
  base.CheckTriggerSlot(*before);
  base.AddTrigger(*before);
  base.CheckTriggerSlot(*after);
  base.AddTrigger(*after);
  EXPECT_EQ(ErrorOf([&] { base.CheckTriggerSlot(*before); }), ERR_TRIGGER_EXISTS);

  struct Case {
    std::string what;
    std::function<void()> change;
    std::vector<Fired> fired;
  } const cases[] = {
      {"linking",
       [&] { Pointer(*holders, u"owner").LinkRecords(4, 3); },
       {{"before", 4, 3, false}, {"after", 4, 3, true}}},
      {"unlinking a pair",
       [&] {
         Ex(base).UnlinkRecords(LinkPair{4, 3});
       },
       {{"before", 4, 3, true}, {"after", 4, 3, false}}},
      // Every pair of the target record hears first, then every one after
      // all have gone.
      {"unlinking a target record",
       [&] { Ex(base).UnlinkRecords(1, targets.get(), kFromParentToChild); },
       {{"before", 1, 1, true}, {"before", 1, 4, true}, {"after", 1, 1, false}, {"after", 1, 4, false}}},
      {"a refused link", [&] { Two(base).LinkRecords2(9, 3); }, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    FirerScope firer;
    ErrorOf(c.change);
    EXPECT_EQ(gFired, c.fired);
  }

  base.PutTrigger(before.get(), false);
  base.RemoveGoods(before.get());
  FirerScope firer;
  Pointer(*holders, u"owner").LinkRecords(2, 1);
  EXPECT_EQ(gFired, (std::vector<Fired>{{"after", 2, 1, true}})) << "a detached trigger stays quiet";
}

// A schema object the link may use: it keeps the list of its dependants.
class UsedObject final : public UnknownJoined<UnknownImpl<I_Unknown>, Goods_Imp> {
 public:
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {
        {1, FaceOffset<I_Unknown>(static_cast<UnknownImpl<I_Unknown> const*>(this))},
        {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
        {0, 0}};
    return kTable;
  }
  I_Unknown* Unknown() { return static_cast<UnknownImpl<I_Unknown>*>(this); }
};

// An object the link uses is recorded once and learns the link as its
// dependant; forgotten, it hears that the link no longer uses it.
TEST_F(PointerLinkTest, AnObjectTheLinkUsesLearnsTheLinkOnceAndForgetsIt) {
  auto& base = dynamic_cast<Link_Imp&>(LinkOf(*holders, u"owner"));
  ZObjectPtr& field = Pointer(*holders, u"owner");
  auto* consumer = static_cast<I_Consumer*>(field.QueryInterface(I_Consumer::kInterfaceId));
  ASSERT_NE(consumer, nullptr);
  const uint32_t before = consumer->get_GoodsCount();
  smart_ptr<UsedObject> used(new UsedObject());

  base.AddGoods(used->Unknown());
  base.AddGoods(used->Unknown());
  EXPECT_EQ(used->get_ConsumerCount(), 1u) << "recorded once";
  EXPECT_EQ(used->get_Consumer(1), consumer) << "the link's dependant face";
  EXPECT_EQ(consumer->get_GoodsCount(), before + 1);
  EXPECT_EQ(used->get_RefsCount(), 2u) << "the link holds what it uses";

  base.RemoveGoods(used->Unknown());
  EXPECT_EQ(used->get_ConsumerCount(), 0u);
  EXPECT_EQ(consumer->get_GoodsCount(), before);
  EXPECT_EQ(used->get_RefsCount(), 1u);
  base.RemoveGoods(used->Unknown());
  EXPECT_EQ(used->get_ConsumerCount(), 0u) << "forgetting twice changes nothing";
  base.AddGoods(nullptr);
  base.RemoveGoods(nullptr);
  EXPECT_EQ(consumer->get_GoodsCount(), before);
}

// The link keeps an attachment area of its own: a wrapper tied to the link
// and one tied to the field never take each other's place.
TEST_F(PointerLinkTest, TheLinkHasAnAttachmentAreaApartFromTheFields) {
  I_Link& link = LinkOf(*holders, u"owner");
  ZObjectPtr& field = Pointer(*holders, u"owner");
  smart_ptr<I_ForeignPlugin> plugin = Ex(link).get_ForeignPlugin();
  ASSERT_TRUE(plugin);
  auto* fieldArea = static_cast<I_ForeignPlugin*>(field.QueryInterface(kIID_ForeignPlugin));
  ASSERT_NE(fieldArea, nullptr);
  EXPECT_NE(plugin.get(), fieldArea);
  EXPECT_EQ(Ex(link).get_ForeignPlugin().get(), plugin.get()) << "one area for the link's life";
  EXPECT_EQ(plugin->QueryInterface(kIID_ForeignPlugin), static_cast<void*>(plugin.get()));

  int linkWrapper = 0;
  int fieldWrapper = 0;
  plugin->put_Xtra(&linkWrapper);
  fieldArea->put_Xtra(&fieldWrapper);
  EXPECT_EQ(Ex(link).get_ForeignPlugin()->get_Xtra(), &linkWrapper);
  EXPECT_EQ(fieldArea->get_Xtra(), &fieldWrapper);
  plugin->put_Xtra(nullptr);
  fieldArea->put_Xtra(nullptr);
}

// Each record of "nodes" points at its parent; 1, 2 and 3 point at each
// other in a circle. The walks of the link end there as over any link.
TEST_F(PointerLinkTest, WalksOverACircleOfPointersEnd) {
  I_Link& link = LinkOf(*nodes, u"parent");
  I_Link2& two = Two(link);
  I_LinkEx& ex = Ex(link);
  EXPECT_TRUE(two.get_IsRecursive());
  EXPECT_EQ(two.GetDirection(nodes.get(), nodes.get()), kLinkDirection_Recursive);

  struct Walk {
    std::string what;
    std::function<smart_ptr<I_RowSet>()> walk;
    Ids expected;
  } const walks[] = {
      {"every descendant of 1",
       [&] { return two.FindDescendants(1u, kAllLevels, false, false); },
       {1, 2, 3, 4}},
      {"every descendant of 3 and itself",
       [&] { return two.FindDescendants(3u, kAllLevels, false, true); },
       {1, 2, 3, 4}},
      {"the grandchildren of 1", [&] { return two.FindDescendants(1u, 2, true, false); }, {3, 4}},
      {"the last generation below 1", [&] { return two.FindDescendants(1u, kAllLevels, true, false); }, {4}},
      {"every ancestor of 4", [&] { return two.FindAncestors(4u, kAllLevels, false, false); }, {1, 2, 3}},
      {"the roots above 4", [&] { return two.FindAncestors(4u, kAllLevels, true, false); }, {}},
      {"the ancestors of 5", [&] { return two.FindAncestors(5u, kAllLevels, false, false); }, {}},
      {"the brothers of 3", [&] { return two.FindBrothers(3u, 1, false, false); }, {4}},
      {"every ancestor of 4 through the table",
       [&] { return ex.FindAncestors(4u, nodes.get(), kAllLevels, false, false); },
       {1, 2, 3}},
      {"the descendants of a set",
       [&] {
         smart_ptr<ArraySet> set(new ArraySet(2));
         set->Append(4);
         set->Append(5);
         return two.FindDescendants(MakeNewRowSet(set), kAllLevels, false, true);
       },
       {4, 5}},
      {"the children found from a parent",
       [&] { return ex.FindLinked(2, nodes.get(), nodes.get(), kFromParentToChild); },
       {3, 4}},
      {"the parent found from a child",
       [&] { return ex.FindLinked(2, nodes.get(), nodes.get(), kFromChildToParent); },
       {1}},
  };
  for (Walk const& w : walks) {
    SCOPED_TRACE(w.what);
    EXPECT_EQ(IdsOf(w.walk()), w.expected);
  }

  // The walk with levels that recursive queries take ends too.
  auto& base = dynamic_cast<Link2Ex_Imp&>(link);
  smart_ptr<I_RowSet> pairs;
  base.FindDescendantsWithLevels(1, kAllLevels, false, false, pairs, nullptr);
  ASSERT_TRUE(pairs);
  Ids const flat = test::Members(pairs->get_Set());
  EXPECT_EQ(flat, (Ids{1, 2, 2, 3, 2, 4, 3, 1})) << "(level, record) for each record reached";
  EXPECT_EQ(ErrorOf([&] { ex.FindAncestors(4u, targets.get(), kAllLevels, false, false); }),
            ERR_LINK_MUST_BE_RECURSIVE);
}

// Another link of the same tables whose left side is One fills an empty
// pointer field; links it cannot take are refused before anything changes.
TEST_F(PointerLinkTest, AnEmptyPointerTakesThePairsOfAnotherLinkOfItsTables) {
  AddPointer(*holders, u"copy", *targets, u"copies");
  I_Link& owns = LinkOf(*holders, u"owner");
  I_Link& copies = LinkOf(*holders, u"copy");
  EXPECT_EQ(StoredPointers(*holders, u"copy"), (Pointers{-1, -1, -1, -1, -1}));
  struct Refusal {
    std::string what;
    I_Link* source;
    uint32_t error;
  } const refusals[] = {
      {"the link itself", &copies, ERR_LINK_CONVERT},
      {"a link of other tables", &LinkOf(*nodes, u"parent"), ERR_LINK_CONVERT_DIFFERENT_TABLES},
  };
  for (Refusal const& r : refusals) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(ErrorOf([&] { Two(copies).CopyLinksFrom(r.source); }), r.error);
    EXPECT_EQ(StoredPointers(*holders, u"copy"), (Pointers{-1, -1, -1, -1, -1}));
  }

  Two(copies).CopyLinksFrom(&owns);
  EXPECT_EQ(StoredPointers(*holders, u"copy"), (Pointers{1, 3, -1, 1, 2}));
  EXPECT_EQ(IdsOf(Ex(copies).FindLinked(1, targets.get(), holders.get(), kFromParentToChild)), (Ids{1, 4}));
  EXPECT_EQ(ErrorOf([&] { Two(copies).CopyLinksFrom(&owns); }), ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY)
      << "a pointer that links pairs takes no more";
}

// A link store holds pairs of a binary link: the pointer's link keeps none
// and refuses them, through its face and when one is made over it.
TEST_F(PointerLinkTest, ThePointersLinkRefusesKeyValueStores) {
  I_Link& link = LinkOf(*holders, u"owner");
  I_LinkEx& ex = Ex(link);
  EXPECT_EQ(ex.get_KeyValueCount(), 0u);
  EXPECT_EQ(ex.get_KeyValue(1u).get(), nullptr);
  EXPECT_EQ(ErrorOf([&] { ex.CreateKeyValue(String(u"kv"), 0); }), ERR_FEATURE_NOT_SUPPORTED);
  EXPECT_NE(
      MessageOf([&] { ex.CreateKeyValue(String(u"kv"), 0); }).find("KeyValue_ForLink for not-Binary link"),
      std::string::npos);
  EXPECT_EQ(ErrorOf([&] { ex.DropKeyValue(nullptr); }), ERR_FEATURE_NOT_SUPPORTED);
  auto makeStore = [&] {
    smart_ptr<KeyValue_ForLink> store(new KeyValue_ForLink(mDatabase.get(), 1, String(u"kv"), true, &link));
  };
  EXPECT_EQ(ErrorOf(makeStore), ERR_FEATURE_NOT_SUPPORTED);
  EXPECT_NE(MessageOf(makeStore).find("KeyValue for not BinaryLink"), std::string::npos);
  EXPECT_EQ(link.QueryInterface(kIID_Link2), static_cast<void*>(&Two(link)));
}

// Emptying a table at once would leave pointers at records that are gone,
// or records of no pointer: a table whose pointer link holds pairs refuses.
TEST_F(PointerLinkTest, ATableWhosePointerLinkHoldsPairsIsNotTruncated) {
  for (I_Table* table : {targets.get(), holders.get()}) {
    SCOPED_TRACE(table->get_Name().getBufferUtf8());
    EXPECT_NE(MessageOf([&] { TableEx(*table).Truncate(); }).find("Truncate with not-empty links"),
              std::string::npos);
  }
  EXPECT_EQ(TableEx(*targets).get_RecordCount(), 4u);
  EXPECT_EQ(StoredPointers(*holders, u"owner"), (Pointers{1, 3, -1, 1, 2}));

  for (uint32_t target = 1; target <= 4; ++target)
    Ex(LinkOf(*holders, u"owner")).UnlinkRecords(target, targets.get(), kFromParentToChild);
  TableEx(*targets).Truncate();
  EXPECT_EQ(TableEx(*targets).get_RecordCount(), 0u);
}

// A rename through the link's face reaches the database and both tables,
// and the new name comes back with the database.
TEST_F(PointerLinkTest, ARenamedLinkIsFoundByItsNewNameEverywhereAfterReopen) {
  I_Link& link = LinkOf(*holders, u"owner");
  Ex(link).put_LinkName(String(u"holds"));
  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "after reopen" : "before reopen");
    if (reopened) Reopen();
    I_Link* renamed = &LinkOf(*holders, u"owner");
    EXPECT_EQ(Db().get_Link(String(u"holds")).get(), renamed);
    EXPECT_EQ(TableEx(*holders).get_Link(String(u"holds")).get(), renamed);
    EXPECT_EQ(TableEx(*targets).get_Link(String(u"holds")).get(), renamed);
    EXPECT_EQ(TableEx(*targets).get_Link(String(u"owns")).get(), nullptr);
    EXPECT_EQ(TableEx(*holders).get_Link(String(u"owns")).get(), nullptr);
  }
}

// The field's column and the link's item read back as they were written,
// and the link answers through its faces as before.
TEST_F(PointerLinkTest, TheLinkComesBackWithItsItemAndAnswersAsBefore) {
  struct Item {
    int32_t linkID, kind, leftField, leftTable, rightTable, deletion;
    String name;
    bool operator==(Item const&) const = default;
  };
  auto itemOf = [](ZObjectPtr& field) {
    I_SchemaStorable_Impl const& item = field.get_LinkSchema();
    return Item{
        item.ReadSchemaInt(ZObjectPtr::kPropLinkID),     item.ReadSchemaInt(ZObjectPtr::kPropLinkType),
        item.ReadSchemaInt(ZObjectPtr::kPropLeftField),  item.ReadSchemaInt(ZObjectPtr::kPropLeftTable),
        item.ReadSchemaInt(ZObjectPtr::kPropRightTable), item.ReadSchemaInt(ZObjectPtr::kPropDeletionControl),
        item.ReadSchemaString(ZObjectPtr::kPropLinkName)};
  };
  Ex(LinkOf(*nodes, u"parent")).put_OnDelete(kOnDelete_Cascade);
  Item const owns = itemOf(Pointer(*holders, u"owner"));
  Item const up = itemOf(Pointer(*nodes, u"parent"));
  EXPECT_EQ(owns.name, String(u"owns"));
  EXPECT_EQ(owns.kind, kLink_ObjectPtr);
  EXPECT_EQ(owns.leftTable, static_cast<int32_t>(TableEx(*holders).get_ID()));
  EXPECT_EQ(owns.rightTable, static_cast<int32_t>(TableEx(*targets).get_ID()));
  EXPECT_EQ(owns.leftField, Pointer(*holders, u"owner").get_ID());
  EXPECT_EQ(up.deletion, kOnDelete_Cascade);

  Reopen();
  ZObjectPtr& field = Pointer(*holders, u"owner");
  EXPECT_EQ(itemOf(field), owns);
  EXPECT_EQ(itemOf(Pointer(*nodes, u"parent")), up);
  EXPECT_EQ(field.get_LinkID(), owns.linkID);
  EXPECT_EQ(Ex(LinkOf(*nodes, u"parent")).get_OnDelete(), kOnDelete_Cascade);
  EXPECT_EQ(StoredPointers(*holders, u"owner"), (Pointers{1, 3, -1, 1, 2}));
  EXPECT_EQ(StoredPointers(*nodes, u"parent"), (Pointers{3, 1, 2, 2, -1}));
  AskAll(QuestionsOf(LinkOf(*holders, u"owner"), field, targets.get(), holders.get()));
  EXPECT_EQ(IdsOf(Two(LinkOf(*nodes, u"parent")).FindDescendants(1u, kAllLevels, false, false)),
            (Ids{1, 2, 3, 4}));
}

}  // namespace
}  // namespace tqr
