// Date, time and date-time values bound to a database: they keep the
// database alive and read its current format at every conversion.
#include <gtest/gtest.h>

#include "zshared/values/date/value_date.h"
#include "zshared/values/datetime/value_datetime.h"
#include "zshared/values/support/format_database.h"
#include "zshared/values/time/value_time.h"
#include "zshared/values/value_test_support.h"

namespace tqr {
namespace date_database_test {
namespace {

using test::Text;

TEST(DatabaseFormat, ValuesKeepTheirDatabaseAndFollowItsFormat) {
  test::UseKernelStrings();
  bool destroyed = false;
  smart_ptr<I_Value> date, time, dateTime;
  {
    smart_ptr<test::FormatDatabase> db(new test::FormatDatabase(&destroyed));
    db->mFormat.DateFormat = kYMD;
    db->mFormat.DateSep = u'-';
    date = test::MakeValue(kTypeDate);  // registers the factories
    date = smart_ptr<I_Value>(internal::CreateValue(kTypeDate, 0, db.get()));
    time = smart_ptr<I_Value>(new Value_time_null(smart_ptr<I_Database>(db.get())));
    dateTime = smart_ptr<I_Value>(internal::CreateValue(kTypeDateTime, 1, db.get()));
    EXPECT_EQ(db->get_RefsCount(), 4u);
    date->put_String("2020-03-04", nullptr);
    dateTime->put_String("2020-03-04 05:06:07", nullptr);
    time->put_String("05:06", nullptr);
    db->mFormat.DateFormat = kDMY;
    db->mFormat.DateSep = u'.';
    db->mFormat.TimeSep = u'-';
  }
  // The database object lives on in the values; its format change shows.
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(Text(*date), "04.03.2020");
  EXPECT_EQ(Text(*dateTime), "04.03.2020 05-06-07-000");
  EXPECT_EQ(Text(*time), "05-06-00-000");
  smart_ptr<I_Value> clone = date->Clone(true);
  date = nullptr;
  time = nullptr;
  dateTime = nullptr;
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(Text(*clone), "04.03.2020");
  clone = nullptr;
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace date_database_test
}  // namespace tqr
