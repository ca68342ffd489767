// Fields of a table that adds and deletes records stay sound: a deleted
// record keeps no bytes in a VarChar or VarBinary file, and an index over
// binary values keeps each key whole, so that the table's diagnosis passes;
// the diagnosis leaves the current record's values alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/kernel_environment.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
namespace field_deletion_diagnose_test {
namespace {

class OneTable final : public Table {
 public:
  OneTable() : Table(nullptr, String(u"t"), 9, kTableStorage_Separate) { get_TableStorage()->Create(); }
};

struct Case {
  char const* mName;
  uint32_t mType;
  uint16_t mFlags;
};

TEST(FieldDeletionDiagnose, DeletedRecordsAndBinaryKeysLeaveTheTableSound) {
  Case const cases[] = {
      {"VarChar", kTypeVarChar, kFieldFlagNullable},
      {"VarBinary", kTypeVarBinary, kFieldFlagNullable},
      {"indexed VarBinary", kTypeVarBinary, kFieldFlagNullable | kFieldFlagIndexed},
      {"indexed FixedBinary", kTypeFixedBinary, kFieldFlagNullable | kFieldFlagIndexed},
      {"unique FixedBinary", kTypeFixedBinary, kFieldFlagIndexed | kFieldFlagUnique},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mName);
    smart_ptr<OneTable> table(new OneTable());
    smart_ptr<I_PropertyContainer> length(new PropertyContainer());
    length->Add(smart_ptr<I_Property>(new Prop_MaxLen(4)));
    smart_ptr<I_Field> field = table->CreateField(String(u"v"), c.mType, c.mFlags, length);
    auto& fieldEx = *static_cast<I_FieldEx*>(field->QueryInterface(kIID_FieldEx));
    // Values of the full length: a key image then needs its length byte too.
    for (char const* text : {"ab11", "ab12", "ab13"}) {
      table->SetBlank(kValueAccess_ForAdd);
      fieldEx.get_ValueForUpdate(kValueAccess_ForAdd)->put_String(text, text + 4);
      table->AddRecord();
    }
    table->DeleteRecord(uint32_t{1});
    ASSERT_TRUE(table->put_RecID(2));
    String report;
    smart_ptr<I_OStream> out(new String_Stream(report));
    EXPECT_TRUE(table->DiagnoseStream(out.get(), kVerbose_High)) << report.getBufferUtf8();
    // The diagnosis leaves the current record's values as they were.
    if (c.mType != kTypeVarChar) {
      std::string const read(field->get_Value()->begin(), field->get_Value()->end());
      EXPECT_EQ(read.substr(0, 4), "ab12");
    }
  }
}

}  // namespace
}  // namespace field_deletion_diagnose_test
}  // namespace tqr
