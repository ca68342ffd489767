// What an indirect table checks before it reads a row (the base's key and
// its own) and how it names the tables of a join's rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/kernel_environment.h"
#include "support/made_field.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/tables/join_table.h"
#include "zkernel/catalog/tables/proxy_field.h"
#include "zkernel/catalog/tables/table_indirect.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/foundation/schema/i_fld_blob.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace {

using test::MadeField;

// A stored table of one Long column "x" holding 10, 20, 30.
struct Stored {
  smart_ptr<Table> table;
  smart_ptr<Field_Imp> x;

  Stored(char16_t const* name, int32_t id)
      : table(new Table(nullptr, String(name), id, kTableStorage_Separate)) {
    table->get_TableStorage()->Create();
    x = MadeField(*table, u"x", kTypeLong, 0);
    for (int32_t v : {10, 20, 30}) {
      x->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(v);
      table->AddRecord();
    }
  }
};

smart_ptr<Table_Indirect> ListView(smart_ptr<Table> base) {
  smart_ptr<Table_Indirect> view(new Table_Indirect(base, String(u"v"), -1, kTableStorage_ArraySet));
  view->AddAllBaseFields();
  view->put_Filter(nullptr, nullptr);
  return view;
}

// A join of two stored tables, rows (1, 2), (2, 0), (3, 1), with a column
// of each source.
struct Joined {
  Stored left{u"left", 21};
  Stored right{u"right", 22};
  smart_ptr<Table_Join> join{new Table_Join(nullptr, String(u"j"), -5)};
  smart_ptr<Table_Indirect> view;

  explicit Joined(std::vector<smart_ptr<Table>> sources = {}) {
    if (sources.empty()) sources = {left.table, right.table};
    smart_ptr<TableStorage_Join_Array> rows = join->MakeJoinStorage(sources);
    for (auto [l, r] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {2, 0}, {3, 1}})
      rows->AppendPair(l, r);
    int32_t column = 1;
    for (Field_Imp* field : {left.x.get(), right.x.get()}) {
      smart_ptr<I_Field> proxy = CreateProxyField(field, join.get());
      static_cast<I_FieldEx*>(proxy->QueryInterface(kIID_FieldEx))->put_JoinColumnIndex(column++);
    }
    view = smart_ptr<Table_Indirect>(
        new Table_Indirect(smart_ptr<Table>(join.get()), String(u"jv"), -6, kTableStorage_Join));
    view->AddAllBaseFields();
  }
};

uint32_t KeyError(std::function<void()> const& step) {
  try {
    step();
  } catch (xEncryptionError const& error) {
    return error.get_ErrorCode();
  }
  return 0;
}

struct MoveCase {
  char const* mName;
  std::function<bool(Table_Indirect&)> mMove;
};

MoveCase const kMoves[] = {
    {"put_RecID", [](Table_Indirect& view) { return view.put_RecID(2); }},
    {"FirstRecord", [](Table_Indirect& view) { return view.FirstRecord(); }},
    {"LastRecord", [](Table_Indirect& view) { return view.LastRecord(); }},
};

TEST(IndirectKeyTest, ARowOfABaseWithoutItsKeyIsNotRead) {
  for (MoveCase const& move : kMoves) {
    SCOPED_TRACE(move.mName);
    Stored base(u"base", 7);
    smart_ptr<Table_Indirect> view = ListView(base.table);
    ASSERT_TRUE(move.mMove(*view)) << "a clear base reads";
    base.table->put_IsEncrypted(true);
    EXPECT_EQ(KeyError([&] { move.mMove(*view); }), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
  }
}

TEST(IndirectFirstRowTest, AColumnChangedInTheBufferIsReadAgainFromItsRecord) {
  Stored base(u"base", 7);
  smart_ptr<Table_Indirect> view = ListView(base.table);
  ASSERT_TRUE(view->FirstRecord());
  smart_ptr<I_Field> x = view->get_Field(1);
  static_cast<I_FieldEx*>(x->QueryInterface(kIID_FieldEx))
      ->get_ValueForUpdate(kValueAccess_ForUpdate)
      ->put_Long(99);
  x->put_IsDirty(true);
  ASSERT_TRUE(view->FirstRecord());
  EXPECT_EQ(x->get_Value()->get_Long(), 10) << "the unwritten value stayed in the buffer";
}

// A RAM database's table of a Long "x", a Text "t" and a BLOB "b", one
// record (10, "ten", "bytes"), and a list view of it.
struct Kinds {
  smart_ptr<Database> database{new Database(kStorage_RAM, false)};
  smart_ptr<Table> table;
  smart_ptr<Table_Indirect> view;

  Kinds() {
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(u"kinds.zdb")));
    database->Create();
    table = smart_ptr<Table>(new Table(database.get(), String(u"kinds"), 31, kTableStorage_Separate));
    database->AddTable(smart_ptr<I_Table>(table.get()), false);
    table->get_TableStorage()->Create();
    smart_ptr<Field_Imp> x = MadeField(*table, u"x", kTypeLong, kFieldFlagNullable);
    smart_ptr<Field_Imp> t = MadeField(*table, u"t", kTypeText, kFieldFlagNullable);
    smart_ptr<Field_Imp> b = MadeField(*table, u"b", kTypeBLOB, kFieldFlagNullable);
    x->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(10);
    t->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(u"ten"));
    dynamic_cast<I_FldBlob&>(*b).WriteData("bytes", 5);
    table->AddRecord();
    view = ListView(table);
  }
  ~Kinds() {
    view = nullptr;
    table = nullptr;
    database->Close();
  }
  Kinds(Kinds const&) = delete;
  Kinds& operator=(Kinds const&) = delete;

  I_Field& Column(uint16_t position) { return *view->get_Field(position); }
  // The view's row as "x|t|b".
  std::string Row() {
    auto& blob = dynamic_cast<I_FldBlob&>(Column(3));
    std::string bytes(blob.get_DataSize(), '\0');
    bytes.resize(blob.ReadData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    I_Value const& x = *Column(1).get_Value();
    return (x.get_IsNull() ? std::string("NULL") : std::to_string(x.get_Long())) + "|" +
           Column(2).get_Value()->get_String(-1).getBufferUtf8() + "|" + bytes;
  }
};

struct ChangeCase {
  char const* mName;
  std::function<void(Kinds&)> mChange;
};

I_FieldEx& Face(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

// Every way a column's value in the buffer is changed without being written:
// the next first row reads the record again instead of keeping the change.
ChangeCase const kUnwrittenChanges[] = {
    {"put_Value",
     [](Kinds& k) {
       smart_ptr<I_Value> value = k.Column(1).get_Value()->Clone(false);
       value->put_Long(99);
       k.Column(1).put_Value(value);
     }},
    {"put_IsNull", [](Kinds& k) { Face(k.Column(1)).put_IsNull(true, kValueAccess_ForUpdate); }},
    {"SetBlank", [](Kinds& k) { k.Column(1).SetBlank(kValueAccess_ForUpdate); }},
    {"value for update",
     [](Kinds& k) { Face(k.Column(1)).get_ValueForUpdate(kValueAccess_ForUpdate)->put_Long(99); }},
    {"value for add",
     [](Kinds& k) { Face(k.Column(1)).get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(99); }},
    {"marked changed",
     [](Kinds& k) {
       // A change made to the value itself, then the field marked changed,
       // as a copy of another field's value is.
       k.Column(1).get_Value()->put_Long(99);
       k.Column(1).put_IsDirty(true);
     }},
    {"text put_Value",
     [](Kinds& k) {
       smart_ptr<I_Value> value = k.Column(2).get_Value()->Clone(false);
       value->put_String(String(u"nine"));
       k.Column(2).put_Value(value);
     }},
    {"text for update",
     [](Kinds& k) {
       Face(k.Column(2)).get_ValueForUpdate(kValueAccess_ForUpdate)->put_String(String(u"nine"));
     }},
    {"blob WriteData", [](Kinds& k) { dynamic_cast<I_FldBlob&>(k.Column(3)).WriteData("other", 5); }},
    {"blob put_IsNull", [](Kinds& k) { Face(k.Column(3)).put_IsNull(true, kValueAccess_ForUpdate); }},
};

TEST(IndirectFirstRowTest, EveryUnwrittenChangeIsReadAgainFromItsRecord) {
  for (ChangeCase const& change : kUnwrittenChanges) {
    SCOPED_TRACE(change.mName);
    Kinds kinds;
    ASSERT_TRUE(kinds.view->FirstRecord());
    ASSERT_EQ(kinds.Row(), "10|ten|bytes");
    // Asked again with nothing changed, the row is kept.
    ASSERT_TRUE(kinds.view->FirstRecord());
    change.mChange(kinds);
    ASSERT_NE(kinds.Row(), "10|ten|bytes") << "the change did not reach the buffer";
    ASSERT_TRUE(kinds.view->FirstRecord());
    EXPECT_EQ(kinds.Row(), "10|ten|bytes") << "the unwritten change stayed in the buffer";
  }
}

TEST(IndirectKeyTest, TheViewsOwnKeyIsCheckedToo) {
  Stored base(u"base", 7);
  smart_ptr<Table_Indirect> view = ListView(base.table);
  view->put_IsEncrypted(true);
  EXPECT_EQ(KeyError([&] { view->FirstRecord(); }), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
}

TEST(IndirectKeyTest, JoinRowsCheckTheJoinsKeyAndTheirOwn) {
  for (bool const onJoin : {true, false}) {
    SCOPED_TRACE(onJoin ? "the join without its key" : "the view without its key");
    Joined joined;
    ASSERT_TRUE(joined.view->FirstRecord());
    EXPECT_EQ(joined.view->get_Field(2)->get_Value()->get_Long(), 20);
    if (onJoin)
      joined.join->put_IsEncrypted(true);
    else
      joined.view->put_IsEncrypted(true);
    for (MoveCase const& move : kMoves) {
      SCOPED_TRACE(move.mName);
      EXPECT_EQ(KeyError([&] { move.mMove(*joined.view); }), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY);
    }
  }
}

TEST(IndirectJoinNameTest, JoinedTablesAreNamedByTheirAliasElseTheirName) {
  Stored aliased(u"inner", 23);
  smart_ptr<Table_Indirect> inner = ListView(aliased.table);
  inner->put_Label(String(u"i"));
  Stored plain(u"plain", 24);
  Joined joined({smart_ptr<Table>(inner.get()), plain.table});
  struct NameCase {
    uint32_t mTable;
    char const* mName;
  };
  for (NameCase const& row : {NameCase{1, "i"}, NameCase{2, "plain"}, NameCase{3, "j"}, NameCase{0, "j"}}) {
    SCOPED_TRACE("joined table " + std::to_string(row.mTable));
    EXPECT_EQ(std::string(joined.view->get_JoinTableName(row.mTable).getBufferUtf8()), row.mName);
  }
  // Outside join mode the table's own name.
  EXPECT_EQ(std::string(inner->get_JoinTableName(1).getBufferUtf8()), "inner");
}

}  // namespace
}  // namespace tqr
