// User-defined aggregates of a database: names checked, the definition
// stored and read back, the description prepared once on first use through
// the installed preparer, and the procedures it uses told of it.
#include "zkernel/catalog/aggregates/udf_aggr.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "support/error_of.h"
#include "support/kernel_environment.h"
#include "support/temp_folder.h"
#include "support/warnings_collector.h"
#include "zkernel/catalog/aggregates/stored_aggregates.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/schema/sys_tables_schema.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr {
namespace {

using test::ErrorOf;

// A stored procedure as an aggregate finds it: by name, a used object.
class Procedure final : public UnknownJoined<UnknownImpl<I_StoredProcedure>, Goods_Imp> {
 public:
  explicit Procedure(char16_t const* name) : mName(name) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)}, {0, 0}};
    return kTable;
  }
  String const& get_Name() const override { return mName; }
  int32_t get_ID() const override { return 1; }

 private:
  String mName;
};

class UDFAggregates : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    mPrevious = SetUDF_AggrPreparer(nullptr);
    mDatabase = Make();
    mDatabase->Create();
  }
  void TearDown() override {
    if (mDatabase) mDatabase->Close();
    SetUDF_AggrPreparer(mPrevious);
  }
  smart_ptr<Database> Make() const {
    smart_ptr<Database> database(new Database(kStorage_Disk, false));
    database->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / "aggr.zdb").c_str())));
    if (GetParam()) database->put_BigEndian(std::endian::native == std::endian::little);
    return database;
  }
  void Reopen() {
    mDatabase->Close();
    mDatabase = Make();
    mDatabase->Open();
  }
  static smart_ptr<UDF_Aggr_Description> Definition(char16_t const* name, char16_t const* finalFunction) {
    smart_ptr<UDF_Aggr_Description> description(new UDF_Aggr_Description(String(name)));
    description->mSFUNC = String(u"step");
    description->mSTYPE = String(u"LONG");
    description->mINITCOND = String(u"0");
    description->mRTYPE = String(u"DOUBLE");
    description->mFINALFUNC = String(finalFunction);
    description->mArgumentsDescription = String(u"x LONG");
    description->mFunctionDescription = String(u"average of x");
    description->mMinArgCount = 1;
    description->mMaxArgCount = 2;
    return description;
  }
  UDF_Aggr& Make(char16_t const* name, char16_t const* finalFunction = u"") {
    smart_ptr<I_UDF_Aggr> made =
        mDatabase->CreateUDF_Aggr(String(name), String(u"CREATE AGGREGATE"), Definition(name, finalFunction));
    return dynamic_cast<UDF_Aggr&>(*made);
  }
  UDF_Aggr& Aggregate(char16_t const* name) const {
    smart_ptr<I_UDF_Aggr> found = mDatabase->get_UDF_Aggr(String(name));
    auto* aggregate = dynamic_cast<UDF_Aggr*>(found.get());
    if (!aggregate) throw xUDF_AggrError(ERR_AGGR_FUNCTION_NOT_FOUND, name);
    return *aggregate;
  }
  smart_ptr<Procedure> AddProcedure(char16_t const* name) {
    smart_ptr<Procedure> procedure(new Procedure(name));
    mDatabase->AddProcedure(smart_ptr<I_StoredProcedure>(procedure.get()));
    return procedure;
  }
  Schema_OnSysTables& Store() const {
    return dynamic_cast<SysTablesSchema&>(*mDatabase->get_Schema()).get_Store();
  }
  // Counts the preparations; gives the state's and the result's types.
  void InstallPreparer() {
    SetUDF_AggrPreparer([this](I_DatabaseEx&, UDF_Aggr_Description& description) {
      ++mPrepared;
      description.mStateValueType = 5;
      description.mResultValueType = 9;
    });
  }

  test::TempFolder mFolder;
  smart_ptr<Database> mDatabase;
  UDF_AggrPreparer mPrevious;
  int mPrepared = 0;
};

TEST_P(UDFAggregates, NamesAreCheckedWithTheAggregatesOwnCodes) {
  Make(u"avg2");
  EXPECT_EQ(ErrorOf([&] { Make(u"avg2"); }), uint32_t{ERR_AGGR_FUNCTION_NAME_NOT_UNIQUE});
  AddProcedure(u"proc");
  EXPECT_EQ(ErrorOf([&] { Make(u"proc"); }), uint32_t{ERR_AGGR_FUNCTION_NAME_NOT_UNIQUE});
  EXPECT_EQ(ErrorOf([&] { Make(u"-bad"); }), uint32_t{ERR_AGGR_FUNCTION_BAD_NAME});
  EXPECT_EQ(ErrorOf([&] { Make(u""); }), uint32_t{ERR_AGGR_FUNCTION_BAD_NAME});
  EXPECT_EQ(mDatabase->get_UDF_AggrCount(), 1u);
  mDatabase->put_IsReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { Make(u"other"); }), uint32_t{ERR_DB_READ_ONLY});
  mDatabase->put_IsReadOnly(false);
}

TEST_P(UDFAggregates, TheDefinitionComesBackAfterReopeningAlsoBeyond503Characters) {
  UDF_Aggr& made = Make(u"avg2", u"finish");
  EXPECT_EQ(made.get_ID(), 1);
  Make(u"long_one");
  uint32_t const item = static_cast<uint32_t>(Aggregate(u"long_one").get_SchemaID());
  std::u16string longText(600, u'x');
  String const text(longText.c_str());
  // What the creating statement gives goes to the item as it is.
  Store().PutLongText(item, UDF_Aggr::kTextRow, text, true);
  Store().PutLongText(item, UDF_Aggr::kFuncDescRow, text, true);
  Reopen();

  UDF_Aggr& back = Aggregate(u"avg2");
  EXPECT_EQ(back.get_ID(), 1);
  EXPECT_EQ(back.get_Text(), String(u"CREATE AGGREGATE"));
  UDF_Aggr_Signature const signature = back.get_Signature();
  EXPECT_EQ(signature.mFunctionDescription, String(u"average of x"));
  EXPECT_EQ(signature.mMinArgCount, 1u);
  EXPECT_EQ(signature.mMaxArgCount, 2u);
  EXPECT_EQ(signature.mArgumentsDescription, String(u"x LONG"));
  EXPECT_EQ(signature.mResultType, String(u"DOUBLE"));
  EXPECT_EQ(Aggregate(u"long_one").get_Text(), text);
  EXPECT_EQ(Aggregate(u"long_one").get_Signature().mFunctionDescription, text);
  EXPECT_EQ(Make(u"third").get_ID(), 3) << "IDs continue above the stored ones";
}

TEST_P(UDFAggregates, WithoutItsProcedureOrThePreparerNothingIsPrepared) {
  UDF_Aggr& aggregate = Make(u"avg2", u"finish");
  try {
    aggregate.get_Description();
    ADD_FAILURE() << "prepared";
  } catch (xUDF_AggrError const& error) {
    EXPECT_EQ(error.get_ErrorCode(), ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND);
    EXPECT_EQ(error.get_Param(2), String(u"SFUNC"));
  }
  AddProcedure(u"step");
  EXPECT_EQ(ErrorOf([&] { aggregate.get_Description(); }), uint32_t{ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND});
  smart_ptr<Procedure> finish = AddProcedure(u"finish");
  EXPECT_EQ(ErrorOf([&] { aggregate.get_Description(); }), uint32_t{ERR_FEATURE_NOT_SUPPORTED});
  SetUDF_AggrPreparer([](I_DatabaseEx&, UDF_Aggr_Description&) {
    throw xUDF_AggrError(ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR, "avg2", "INITCOND");
  });
  EXPECT_EQ(ErrorOf([&] { aggregate.get_Description(); }), uint32_t{ERR_AGGR_FUNCTION_DESCR_PARAM_ERROR});
  EXPECT_EQ(aggregate.get_GoodsCount(), 0u) << "nothing bound";
  EXPECT_TRUE(finish->get_HasNoConsumers());
  EXPECT_EQ(aggregate.get_Statistics()->Get(0), 4) << "every call counts a use";
}

TEST_P(UDFAggregates, TheDescriptionIsPreparedOnceUntilUnprepared) {
  UDF_Aggr& aggregate = Make(u"avg2");
  smart_ptr<Procedure> step = AddProcedure(u"step");
  InstallPreparer();
  smart_ptr<UDF_Aggr_Description> description = aggregate.get_Description();
  EXPECT_EQ(aggregate.get_Description().get(), description.get());
  EXPECT_EQ(mPrepared, 1);
  EXPECT_EQ(description->mStateFunction.get(), static_cast<I_StoredProcedure*>(step.get()));
  EXPECT_EQ(description->mResultValueType, 9u);
  aggregate.Unprepare();
  EXPECT_FALSE(description->get_IsPrepared());
  EXPECT_EQ(description->mResultValueType, 0u);
  aggregate.get_Description();
  EXPECT_EQ(mPrepared, 2);
  EXPECT_EQ(aggregate.get_Statistics()->Get(0), 3);
}

TEST_P(UDFAggregates, TheAggregateDependsOnItsFunctionsOnceEach) {
  UDF_Aggr& only = Make(u"only_step");
  UDF_Aggr& both = Make(u"both", u"finish");
  smart_ptr<Procedure> step = AddProcedure(u"step");
  smart_ptr<Procedure> finish = AddProcedure(u"finish");
  InstallPreparer();
  only.get_Description();
  EXPECT_EQ(only.get_GoodsCount(), 1u);
  EXPECT_EQ(only.get_Goods(1), static_cast<I_Goods*>(step.get()));
  EXPECT_TRUE(finish->get_HasNoConsumers());
  both.get_Description();
  both.BindFunctions();
  EXPECT_EQ(both.get_GoodsCount(), 2u);
  EXPECT_EQ(step->get_ConsumerCount(), 2u);
  ASSERT_EQ(finish->get_ConsumerCount(), 1u);
  EXPECT_EQ(finish->get_Consumer(1)->get_ConsumerName(), String(u"UDF_Aggregation function 'both'"));
  // A changed procedure makes its users prepare again.
  step->WarnAffectedConsumers(String());
  EXPECT_FALSE(both.get_Description().get() == nullptr);
  EXPECT_EQ(mPrepared, 3);
}

TEST_P(UDFAggregates, DroppedAndDamagedAggregatesAreMissingAfterReopening) {
  Make(u"kept");
  Make(u"dropped");
  UDF_Aggr& damaged = Make(u"damaged");
  Store().PutLong(static_cast<uint32_t>(damaged.get_SchemaID()), UDF_Aggr::kArgCountMaxRow, 70000, false);
  mDatabase->DropUDF_Aggr(mDatabase->get_UDF_Aggr(String(u"dropped")));
  EXPECT_EQ(mDatabase->get_UDF_AggrCount(), 2u);
  test::WarningsCollector warnings;
  Reopen();
  EXPECT_EQ(mDatabase->get_UDF_AggrCount(), 1u);
  EXPECT_EQ(Aggregate(u"kept").get_ID(), 1);
  EXPECT_EQ(warnings.Entries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, UDFAggregates, ::testing::Bool(),
                         [](auto const& param) { return param.param ? "Swapped" : "Native"; });

}  // namespace
}  // namespace tqr
