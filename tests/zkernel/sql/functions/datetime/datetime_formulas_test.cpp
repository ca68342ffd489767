// Date and time functions called by name in formula texts, compiled over a
// table on disk with date, date-time, time and text columns and evaluated
// record by record: the catalogue, the binding of fields and the argument
// readers agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/formula_table.h"
#include "support/kernel_environment.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zshared/foundation/enums/dt_format.h"
#include "zshared/foundation/locations/location_factories.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/time/i_value_time.h"

namespace tqr {
namespace {

class DateTimeFormulas : public test::FormulaTable {
 protected:
  void SetUp() override {
    OpenDatabase("datetime_formulas.zdb");
    DTFormat* format = mDatabase->get_DTFormat();
    format->DateFormat = kYMD;
    format->DateSep = u'-';
    format->TimeSep = u':';
    CreateTable();
    I_FieldEx* d = AddField(u"d", kTypeDate);
    I_FieldEx* dt = AddField(u"dt", kTypeDateTime);
    I_FieldEx* tm = AddField(u"tm", kTypeTime);
    I_FieldEx* s = AddField(u"s", kTypeString);
    I_FieldEx* tx = AddField(u"tx", kTypeText);
    struct Row {
      int32_t year;
      uint16_t month;
      uint16_t day;
      uint16_t hour;
      char16_t const* text;
    };
    for (Row const& row : {Row{2024, 2, 29, 10, u"2024-01-31"}, Row{2023, 12, 31, 23, u"not a date"}}) {
      mTable->SetBlank(kValueAccess_ForAdd);
      static_cast<I_ValueDate*>(d->get_ValueForUpdate(kValueAccess_ForAdd)->QueryInterface(kIID_ValueDate))
          ->put_Date(row.year, row.month, row.day);
      static_cast<I_ValueDateTime*>(
          dt->get_ValueForUpdate(kValueAccess_ForAdd)->QueryInterface(kIID_ValueDateTime))
          ->put_DateTime(row.year, row.month, row.day, row.hour, 20, 30, 400);
      static_cast<I_ValueTime*>(tm->get_ValueForUpdate(kValueAccess_ForAdd)->QueryInterface(kIID_ValueTime))
          ->put_Time(row.hour, 5, 6, 0);
      s->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(row.text));
      tx->get_ValueForUpdate(kValueAccess_ForAdd)->put_String(String(row.text));
      mTable->AddRecord();
    }
    mTable->SetBlank(kValueAccess_ForAdd);
    for (I_FieldEx* field : {d, dt, tm, s, tx})
      field->get_ValueForUpdate(kValueAccess_ForAdd)->put_IsNull(true);
    mTable->AddRecord();
  }
};

TEST_F(DateTimeFormulas, FunctionsCalledByNameEvaluateRecordByRecord) {
  struct Case {
    char16_t const* text;
    std::vector<std::string> expected;
  };
  Case const cases[] = {
      {u"year(d)", {"2024", "2023", "NULL"}},
      {u"dayofyear(d)", {"60", "365", "NULL"}},
      {u"monthname(dt)", {"February", "December", "NULL"}},
      {u"dayname(d)", {"Thursday", "Sunday", "NULL"}},
      {u"hour(tm)", {"10", "23", "NULL"}},
      {u"month(s)", {"1", "NULL", "NULL"}},
      {u"datepart(dt, 'quarter')", {"1", "4", "NULL"}},
      {u"datename(d, 'weekday')", {"Thursday", "Sunday", "NULL"}},
      {u"dateadd(d, 'month', 1)", {"2024-03-29 00:00:00:000", "2024-01-31 00:00:00:000", "NULL"}},
      {u"dateadd(dt, 'day', -1)", {"2024-02-28 10:20:30:400", "2023-12-30 23:20:30:400", "NULL"}},
      {u"datediff(dt, d, 'hour')", {"11", "24", "NULL"}},
      {u"datetrunc(dt, 'day')", {"2024-02-01 00:00:00:000", "2023-12-01 00:00:00:000", "NULL"}},
      {u"datetrunc2(dt, 'hour')", {"2024-02-29 10:00:00:000", "2023-12-31 23:00:00:000", "NULL"}},
      {u"getdate(dt)", {"2024-02-29", "2023-12-31", "NULL"}},
      {u"gettime(dt)", {"10:20:30:400", "23:20:30:400", "NULL"}},
      {u"unix_timestamp(d)", {"1709164800", "1703980800", "NULL"}},
      {u"to_days(d) - to_days(s)", {"29", "NULL", "NULL"}},
      {u"to_utc(dt, 'Europe/Berlin')", {"2024-02-29 09:20:30:400", "2023-12-31 22:20:30:400", "NULL"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(String(c.text).getBufferUtf8());
    smart_ptr<I_ENode> node = Compile(c.text);
    ASSERT_TRUE(node);
    EXPECT_EQ(RecordTexts(*node), c.expected);
  }
}

TEST_F(DateTimeFormulas, ATextFieldOtherThanStringIsNoDate) {
  // String fields give text in the database's format; Text fields are refused.
  EXPECT_EQ(test::ErrorOf([&] { Compile(u"year(tx)"); }), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
  EXPECT_EQ(test::ErrorOf([&] { Compile(u"sec_to_time(s)"); }), uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
  EXPECT_EQ(test::ErrorOf([&] { Compile(u"dateadd(d, 'fortnight', 1)"); }),
            uint32_t{ERR_METHOD_WRONG_PARAM_VALUE});
}

}  // namespace
}  // namespace tqr
