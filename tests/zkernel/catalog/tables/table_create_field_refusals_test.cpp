// A field a table refuses to create leaves nothing behind, whichever step
// refuses it: no field in the table, no files in the volumes, no index or
// link in the database, no encryption child, no item in the stored schema;
// the name stays free for a field that can be made.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/storage/table_storage/table_storage.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"

namespace tqr {
namespace {

using test::ErrorOf;
using test::RealTable;

// The creation properties of a pointer field.
smart_ptr<I_PropertyContainer> PointerTo(I_Table* target, char16_t const* linkName) {
  smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
  properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Unknown>(target))));
  if (linkName) properties->Add(smart_ptr<I_Property>(new Prop_LinkName(String(linkName))));
  return properties;
}

// What a table and its database hold that a made field would add to.
struct Footprint {
  uint16_t fields = 0;
  uint32_t links = 0;
  uint32_t indexes = 0;
  size_t encryptionChildren = 0;

  static Footprint Of(Table& table, Database& database) {
    Footprint print;
    print.fields = table.get_FieldCount();
    print.links = database.get_LinkCount();
    I_DatabaseEx& kernel = *dynamic_cast<I_DatabaseEx*>(&database);
    print.indexes = kernel.get_Indexes() ? kernel.get_Indexes()->get_Count() : 0;
    print.encryptionChildren = table.get_EncryptionChildCount();
    return print;
  }
  bool operator==(Footprint const&) const = default;
};

std::ostream& operator<<(std::ostream& out, Footprint const& print) {
  return out << print.fields << " fields, " << print.links << " links, " << print.indexes << " indexes, "
             << print.encryptionChildren << " encryption children";
}

// Whether any file of a column with the id exists in the table's volumes.
bool HasColumnFiles(Table& table, uint16_t fieldID) {
  auto* storage = dynamic_cast<TableStorage_Imp*>(table.get_TableStorage().get());
  for (uint16_t kind : {uint16_t{kFileColumn}, uint16_t{kFileIndex}, uint16_t{kFileNullMap}})
    for (bool indexVolume : {false, true})
      if (smart_ptr<I_File> file = storage->MakeFile(kind, fieldID, kStorage_Default, indexVolume);
          file && file->get_Exists())
        return true;
  return false;
}

std::vector<std::string> FieldNames(I_Table& table) {
  std::vector<std::string> names;
  for (uint16_t p = 1; p <= table.get_FieldCount(); ++p)
    names.emplace_back(table.get_Field(p)->get_Name().getBufferUtf8());
  return names;
}

struct Refusal {
  char const* what;
  // The name of the refused field.
  char16_t const* name;
  // The table the field is made on: "t" (permanent) or "temp" (temporary).
  char16_t const* table;
  uint32_t type;
  uint16_t flags;
  // A pointer field at "target" with this link name ("" for none); none for another type.
  char16_t const* linkName;
  // The formula of a calculated field; none for a stored one.
  char16_t const* formula;
  uint32_t code;
};

void PrintTo(Refusal const& refusal, std::ostream* out) {
  *out << refusal.what;
}

class CreateFieldRefusal : public ::testing::TestWithParam<Refusal> {
 protected:
  void SetUp() override {
    mTables.Add(u"n", kTypeLong, kFieldFlagNullable);
    mTarget = mTables.database().CreateTable(String(u"target"), kTblPermanent, kStorage_Default, 0);
    mTemporary = mTables.database().CreateTable(String(u"temp"), kTblTemporary, kStorage_Default, 0);
    mTemporary->CreateField(String(u"n"), kTypeLong, kFieldFlagNullable, nullptr);
    for (I_Table* table : {mTables.get().get(), mTemporary.get()}) {
      auto& kernel = dynamic_cast<Table&>(*table);
      for (int i = 0; i < 2; ++i) {
        kernel.SetBlank(kValueAccess_ForAdd);
        kernel.AddRecord();
      }
    }
  }
  Table& On(char16_t const* name) {
    return dynamic_cast<Table&>(String(name) == String(u"t") ? *mTables.get() : *mTemporary);
  }
  smart_ptr<I_Field> Create(Refusal const& c, Table& table) {
    smart_ptr<I_PropertyContainer> properties =
        c.linkName ? PointerTo(mTarget.get(), *c.linkName ? c.linkName : nullptr) : nullptr;
    if (c.formula) {
      properties = new PropertyContainer();
      properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(c.formula)));
    }
    return table.CreateField(String(c.name), c.type, c.flags, properties);
  }

  RealTable mTables{RealTable::kOnDisk};
  smart_ptr<I_Table> mTarget;
  smart_ptr<I_Table> mTemporary;
};

TEST_P(CreateFieldRefusal, LeavesNothingBehind) {
  Refusal const& c = GetParam();
  Table& table = On(c.table);
  uint16_t const before = table.CreateField(String(u"x"), kTypeLong, 0, nullptr)->get_ID();
  Footprint const print = Footprint::Of(table, mTables.database());

  EXPECT_EQ(ErrorOf([&] { Create(c, table); }), c.code);
  EXPECT_EQ(Footprint::Of(table, mTables.database()), print);
  {
    StWarningsModeSaver quiet;
    EXPECT_EQ(table.FindField(String(u"p")), nullptr);
  }
  EXPECT_TRUE(mTables.database().get_Link(String(u"-bad")) == nullptr);

  // The name is free for a field that can be made, and the ids between the
  // two made fields have no files.
  uint16_t const after = table.CreateField(String(u"p"), kTypeLong, kFieldFlagNullable, nullptr)->get_ID();
  for (uint16_t id = static_cast<uint16_t>(before + 1); id < after; ++id) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(HasColumnFiles(table, id));
  }
  EXPECT_TRUE(table.DiagnoseStream(nullptr, kVerbose_Normal));

  // The stored schema holds what was made, and nothing of the refused field.
  uint32_t const links = mTables.database().get_LinkCount();
  mTarget = nullptr;
  mTemporary = nullptr;
  mTables.Reopen();
  bool const permanent = String(c.table) == String(u"t");
  std::vector<std::string> const kept =
      permanent ? std::vector<std::string>{"n", "x", "p"} : std::vector<std::string>{"n"};
  EXPECT_EQ(FieldNames(*mTables.get()), kept);
  EXPECT_EQ(mTables.database().get_LinkCount(), permanent ? links : 0u);
}

std::vector<Refusal> const kRefusals = {
    {"field name taken", u"x", u"t", kTypeLong, 0, nullptr, nullptr, ERR_FIELD_NAME_NOT_UNIQUE},
    {"link name that begins with a minus", u"p", u"t", kTypeObjectPtr, kFieldFlagNullable, u"-bad", nullptr,
     ERR_LINK_BAD_NAME},
    {"link name of a table", u"p", u"t", kTypeObjectPtr, kFieldFlagNullable, u"target", nullptr,
     ERR_LINK_NAME_NOT_UNIQUE},
    {"temporary table pointing at a permanent one", u"p", u"temp", kTypeObjectPtr, kFieldFlagNullable, u"",
     nullptr, ERR_LINK_TABLES_KIND_NOT_CORRESPONDED},
    {"unique values the records cannot have", u"p", u"t", kTypeLong, kFieldFlagUnique, nullptr, nullptr,
     ERR_CONSTRAINT_UNIQUE_VIOLATION},
    {"unique pointers the records cannot have", u"p", u"t", kTypeObjectPtr, kFieldFlagUnique, u"", nullptr,
     ERR_CONSTRAINT_UNIQUE_VIOLATION},
    {"formula that reads its own field", u"p", u"t", kTypeLong, kFieldFlagNullable, nullptr, u"n + p",
     ERR_METHOD_BAD_EXPRESSION},
};

// Equal values refuse a unique field as its unique constraint refuses them:
// naming the table's field and the constraint the field would have had.
TEST(CreateFieldUniqueRefusal, NamesTheFieldAndItsConstraint) {
  for (RealTable::Keep keep : {RealTable::kInMemory, RealTable::kOnDisk}) {
    SCOPED_TRACE(keep == RealTable::kInMemory ? "in memory" : "on disk");
    RealTable table(keep);
    table.Add(u"n", kTypeLong, kFieldFlagNullable);
    table.AddBlankRecords(2);
    try {
      table->CreateField(String(u"p"), kTypeLong, kFieldFlagUnique, nullptr);
      ADD_FAILURE() << "two records of 0 made a unique field";
    } catch (xException const& error) {
      EXPECT_EQ(error.get_ErrorCode(), ERR_CONSTRAINT_UNIQUE_VIOLATION);
      EXPECT_EQ(std::string(error.get_Param(1).getBufferUtf8()), "t.p");
      EXPECT_EQ(std::string(error.get_Param(2).getBufferUtf8()), "U_t_p");
    }
    EXPECT_EQ(table->get_FieldCount(), 1u);
    EXPECT_EQ(table->get_ConstraintCount(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, CreateFieldRefusal, ::testing::ValuesIn(kRefusals),
                         [](auto const& row) { return test::CaseName(row.index, row.param.what); });

}  // namespace
}  // namespace tqr
