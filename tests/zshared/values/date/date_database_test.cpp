// Date, time and date-time values bound to a database: they keep the
// database alive and read its current format at every conversion.
#include <gtest/gtest.h>

#include "zshared/values/value_test_support.h"
#include "zshared/foundation/locations/i_location.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/values/date/value_date.h"
#include "zshared/values/datetime/value_datetime.h"
#include "zshared/values/time/value_time.h"

namespace tqr {
namespace {

using test::Text;

class FakeDatabase final : public UnknownImpl<FakeDatabase, I_Database> {
public:
    FakeDatabase(bool* destroyed) : mDestroyed(destroyed) {}
    ~FakeDatabase() override { *mDestroyed = true; }
    const INTERFACE_ITEM* GetInterfaceTable() const {
        static const INTERFACE_ITEM kTable[] = {{401, 0}, {0, 0}};
        return kTable;
    }

    smart_ptr<I_Type> CreateType(const String&, uint32_t) override { return nullptr; }
    void DropType(smart_ptr<I_Type>) override {}
    bool get_IsOpen() const override { return true; }
    void Close() override {}
    bool get_IsRemote() const override { return false; }
    const String& get_Name() const override { return String::sEmpty(); }
    smart_ptr<I_Location> get_Location() const override { return nullptr; }
    DTFormat* get_DTFormat() const override { return &mFormat; }
    uint32_t get_TypeCount() const override { return 0; }
    smart_ptr<I_Type> get_Type(uint32_t) const override { return nullptr; }
    const ArrayOfTables* get_Tables() const override { return nullptr; }
    const ArrayOfLinks* get_Links() const override { return nullptr; }
    const ArrayOfKeyValues* get_KeyValues() const override { return nullptr; }
    const ArrayOfIndexStyles* get_IndexStyles() const override { return nullptr; }

    mutable DTFormat mFormat;

private:
    bool* mDestroyed;
};

TEST(DatabaseFormat, ValuesKeepTheirDatabaseAndFollowItsFormat) {
    test::UseKernelStrings();
    bool destroyed = false;
    smart_ptr<I_Value> date, time, dateTime;
    {
        smart_ptr<FakeDatabase> db(new FakeDatabase(&destroyed));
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

} // namespace
} // namespace tqr
