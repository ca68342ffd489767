#include "zshared/values/sql/cursor_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zshared/foundation/properties/named_properties.h"
#include "zshared/values/support/fake_cursors.h"

namespace tqr::zsql {
namespace cursor_copy_test {
namespace {

using namespace test;

// A cursor over people: an identity id, a name, a calculated greeting and a
// picture; two records.
class CursorCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    UseKernelStrings();
    base = smart_ptr<FakeNativeDatabase>(new FakeNativeDatabase());
    db = smart_ptr<I_SqlDatabase>(new FakeSqlDatabase(smart_ptr<I_Database>(base.get())));
    cursor = smart_ptr<FakeCursor>(new FakeCursor());

    FakeField& id = cursor->AddField(String(u"id"), kTypeLong);
    id.nullable = false;
    id.maxLength = 4;
    FakeField& name = cursor->AddField(String(u"name"), kTypeString);
    name.maxLength = 40;
    name.properties = smart_ptr<I_PropertyContainer>(new PropertyContainer);
    name.properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(40)));
    FakeField& greeting = cursor->AddField(String(u"greeting"), kTypeString);
    greeting.isMethod = true;
    greeting.properties = smart_ptr<I_PropertyContainer>(new PropertyContainer);
    greeting.properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(60)));
    greeting.properties->Add(
        smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TEXT"), String(u"'hi '||name"))));
    greeting.properties->Add(
        smart_ptr<I_Property>(new PropertyString(String(u"METHOD_TREE"), String(u"tree"))));
    cursor->AddField(String(u"photo"), kTypePicture);

    cursor->AddRow({Cell::Of(ValueOf(kTypeLong, String(u"10"))),
                    Cell::Of(ValueOf(kTypeString, String(u"Ann"))),
                    Cell::Of(ValueOf(kTypeString, String(u"hi Ann"))), Cell::Blob(std::string(300, 'p'))});
    cursor->AddRow({Cell::Of(ValueOf(kTypeLong, String(u"11"))), Cell::Of(NullOf(kTypeString)),
                    Cell::Of(ValueOf(kTypeString, String(u"hi"))), Cell::Blob(std::nullopt)});
  }

  smart_ptr<I_Table> Copy(bool records) {
    return CopyCursorToNewTable(smart_ptr<I_Cursor>(cursor.get()), db, String(u"people"), kStorage_Disk,
                                records);
  }

  static std::vector<std::string> OptionNames(const smart_ptr<I_PropertyContainer>& options) {
    std::vector<std::string> names;
    for (uint32_t i = 1; options && i <= options->get_Count(); ++i) {
      const smart_ptr<I_Property> property = options->get_Property(i);
      std::string text = U8(property->get_Name());
      if (property->get_Type() == kPropLong) text += "=" + std::to_string(property->get_Long());
      names.push_back(text);
    }
    return names;
  }

  smart_ptr<FakeNativeDatabase> base;
  smart_ptr<I_SqlDatabase> db;
  smart_ptr<FakeCursor> cursor;
};

TEST_F(CursorCopy, MakesAPermanentTableWithTheCursorsFieldsAsStoredFields) {
  const smart_ptr<I_Table> table = Copy(false);
  ASSERT_EQ(base->made.size(), 1u);
  FakeTargetTable& made = *base->made[0];
  EXPECT_EQ(table.get(), static_cast<I_Table*>(&made));
  EXPECT_EQ(U8(made.get_Name()), "people");
  EXPECT_EQ(base->lastKind, kTblPermanent);
  EXPECT_EQ(base->lastStorage, kStorage_Disk);
  EXPECT_EQ(base->lastClass, 1u);

  struct Row {
    std::string name;
    uint32_t type;
    uint16_t flags;
    std::vector<std::string> options;
  };
  const std::vector<Row> rows = {
      {"id", kTypeLong, 0, {"maxlen=4"}},  // no options of its own: its maximal length
      {"name", kTypeString, kFieldFlagNullable, {"maxlen=40"}},
      {"greeting", kTypeString, kFieldFlagNullable, {"maxlen=60"}},  // the method is gone
      {"photo", kTypePicture, kFieldFlagNullable, {"maxlen=0"}},
  };
  ASSERT_EQ(made.made.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(made.made[i].name, rows[i].name);
    EXPECT_EQ(made.made[i].type, rows[i].type);
    EXPECT_EQ(made.made[i].flags, rows[i].flags);
    EXPECT_EQ(OptionNames(made.made[i].options), rows[i].options);
  }
  EXPECT_TRUE(made.records.empty());
  EXPECT_TRUE(cursor->forceReadCalls.empty());
  // The calculated source field keeps its method.
  EXPECT_EQ(cursor->fields[2]->properties->get_Count(), 3u);
}

TEST_F(CursorCopy, CopiesTheRecordsAndLeavesIdentityFieldsToTheTable) {
  base->identityNames = {"id"};
  const smart_ptr<I_Table> table = Copy(true);
  ASSERT_TRUE(table);
  FakeTargetTable& made = *base->made[0];
  ASSERT_EQ(made.records.size(), 2u);
  EXPECT_EQ(made.blankAccess, (std::vector<EValueAccess>{kValueAccess_ForUpdate, kValueAccess_ForUpdate}));
  EXPECT_EQ(U8(made.records[0][0].value->get_String(-1)), "1");  // assigned, not the cursor's 10
  EXPECT_EQ(U8(made.records[0][1].value->get_String(-1)), "Ann");
  EXPECT_EQ(U8(made.records[0][2].value->get_String(-1)), "hi Ann");
  EXPECT_EQ(made.records[0][3].bytes, std::string(300, 'p'));
  EXPECT_EQ(U8(made.records[1][0].value->get_String(-1)), "2");
  EXPECT_TRUE(made.records[1][1].value->get_IsNull());
  EXPECT_FALSE(made.records[1][3].bytes.has_value());  // a NULL picture writes nothing
  EXPECT_EQ(made.fields[3]->writes, 1);
  EXPECT_EQ(made.fields[0]->puts, 0);
  EXPECT_EQ(cursor->forceReadCalls, (std::vector<bool>{true, false}));
}

TEST_F(CursorCopy, AFieldThatCannotBeMadeDropsTheTable) {
  base->failOnField = 3;
  EXPECT_THROW(Copy(true), xFieldError);
  EXPECT_TRUE(base->made.empty());
  EXPECT_EQ(base->drops, 1);
  EXPECT_TRUE(cursor->forceReadCalls.empty());
}

TEST_F(CursorCopy, ATableThatCannotBeMadeIsReported) {
  base->failCreate = true;
  EXPECT_THROW(Copy(false), xTableError);
  EXPECT_EQ(base->drops, 0);
}

TEST_F(CursorCopy, AnUnreadableRecordLeavesTheRecordsCopiedSoFar) {
  cursor->unreadableFrom = 1;
  EXPECT_THROW(Copy(true), xFieldError);
  ASSERT_EQ(base->made.size(), 1u);  // the table stays
  EXPECT_EQ(base->made[0]->records.size(), 1u);
  EXPECT_EQ(base->drops, 0);
  EXPECT_EQ(cursor->forceReadCalls, (std::vector<bool>{true, false}));
}

TEST_F(CursorCopy, NothingIsMadeWithoutACursorOrADatabase) {
  EXPECT_FALSE(CopyCursorToNewTable(nullptr, db, String(u"t"), kStorage_Default, true));
  EXPECT_FALSE(
      CopyCursorToNewTable(smart_ptr<I_Cursor>(cursor.get()), nullptr, String(u"t"), kStorage_Default, true));
  EXPECT_TRUE(base->made.empty());
}

TEST(CloneCurrentValue, BlobKindsCopyTheirDataOtherTypesTheirValue) {
  UseKernelStrings();
  struct Row {
    const char* what;
    uint32_t type;
    Cell source;
    int writes;
    int puts;
  };
  const std::vector<Row> rows = {
      {"small blob", kTypeBLOB, Cell::Blob(std::string("ab\0", 3)), 1, 0},
      {"large sound", kTypeSound, Cell::Blob(std::string(5000, 's')), 1, 0},
      {"empty movie", kTypeMovie, Cell::Blob(std::string()), 1, 0},
      {"null picture", kTypePicture, Cell::Blob(std::nullopt), 0, 0},
      {"text", kTypeText, Cell::Of(ValueOf(kTypeText, String(u"long text"))), 0, 1},
      {"null long", kTypeLong, Cell::Of(NullOf(kTypeLong)), 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    smart_ptr<FakeField> source(new FakeField(String(u"s"), row.type));
    smart_ptr<FakeField> target(new FakeField(String(u"t"), row.type));
    source->put_Cell(row.source);
    target->put_Cell(Cell::Blob(std::string("old")));
    Clone_Current_Value(row.type, smart_ptr<I_Field>(source.get()), smart_ptr<I_Field>(target.get()));
    EXPECT_EQ(target->writes, row.writes);
    EXPECT_EQ(target->puts, row.puts);
    if (row.writes) {
      EXPECT_EQ(target->cell().bytes, row.source.bytes);
    }
    if (row.puts) {
      EXPECT_EQ(U8(target->cell().value->get_String(-1)), U8(row.source.value->get_String(-1)));
    }
    if (!row.writes && !row.puts) {
      EXPECT_EQ(target->cell().bytes, std::string("old"));
    }
  }
}

}  // namespace
}  // namespace cursor_copy_test
}  // namespace tqr::zsql
