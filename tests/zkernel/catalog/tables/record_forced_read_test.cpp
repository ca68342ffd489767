// A table that reads past the values it cannot read (forced reading) shows
// such a value blank: as a field without a default shows it, or its default
// value, but without working out a default expression, which a read has no
// business running (it draws a sequence's value, or fails in turn).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/kernel_environment.h"
#include "support/real_table.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {
namespace {

using test::RealTable;

// A LONG field whose stored values cannot be read while `mUnreadable` is set.
class UnreadableField final : public Field_Imp {
 public:
  explicit UnreadableField(String name) : Field_Imp(std::move(name)) {}

  uint32_t ReadValue(uint32_t recID) override {
    if (mUnreadable) TQR_THROW_INTERNAL(ERR_INTERNAL_DATA_CORRUPTED, "damaged value");
    return Field_Imp::ReadValue(recID);
  }

  bool mUnreadable = false;
};

TEST(ForcedRead, AnUnreadableValueShowsBlankWithoutWorkingOutItsDefaultExpression) {
  struct Case {
    char const* name;
    char16_t const* expression;  // null: none
    char const* defaultValue;    // null: none
    std::string shown;
  };
  Case const cases[] = {
      {"no default", nullptr, nullptr, "NULL"},
      {"a default value", nullptr, "9", "9"},
      {"a default expression", u"6 * 7", nullptr, "NULL"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    RealTable table;
    smart_ptr<Field_Imp> other = table.Add(u"i", kTypeLong, kFieldFlagNullable);
    smart_ptr<UnreadableField> field = table.Host(
        smart_ptr<UnreadableField>(new UnreadableField(String(u"f"))), kTypeLong, kFieldFlagNullable);
    uint32_t const record = table.AddRecord([&] {
      other->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(7);
      field->get_ValueForUpdate(kValueAccess_ForAdd)->put_Long(5);
    });
    if (c.expression) field->put_DefaultExpression(String(c.expression));
    if (c.defaultValue) {
      smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 0));
      value->put_String(String(c.defaultValue));
      field->put_DefaultValue(value);
    }
    table->put_ForceRead(true);
    field->mUnreadable = true;
    ASSERT_NO_THROW(table.Load(record));
    I_Value const* shown = field->get_CurrentValue();
    EXPECT_EQ(shown->get_IsNull() ? std::string("NULL") : std::string(shown->get_String().getBufferUtf8()),
              c.shown);
    EXPECT_EQ(other->get_CurrentValue()->get_Long(), 7) << "the rest of the record loads";
  }
}

}  // namespace
}  // namespace tqr
