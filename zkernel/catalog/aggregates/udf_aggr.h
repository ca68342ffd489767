// A user-defined aggregate of a database: the schema object that keeps the
// definition (its description and the defining SQL text), counts the uses
// of the description, prepares it on first use and records that it depends
// on its SFUNC and FINALFUNC procedures. It is stored as an item of kind
// UDF_Aggr below the database's item, is a used object (goods) of what uses
// it and a consumer of its procedures. Its description for messages is
// "UDF_Aggregation function '<name>'". No lock of its own: callers hold the
// engine lock.
#pragma once

#include <cstdint>

#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/aggregates/udf_aggr_description.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zshared/foundation/attachments/foreign_plugin.h"

namespace tqr {

class I_DatabaseEx;

class UDF_Aggr final
    : public UnknownJoined<UnknownImpl<I_UDF_Aggr>, Goods_Imp, Consumer_Imp, ForeignPlugin_imp>,
      public I_SchemaStorable_Impl,
      public I_SchemaObjectIdentity {
 public:
  // Attribute rows of an aggregate's item.
  static constexpr uint32_t kIdRow = 189;
  static constexpr uint32_t kNameRow = 190;
  static constexpr uint32_t kTextRow = 191;
  static constexpr uint32_t kSFUNCRow = 192;
  static constexpr uint32_t kSTYPERow = 193;
  static constexpr uint32_t kINITCONDRow = 194;
  static constexpr uint32_t kRTYPERow = 195;
  static constexpr uint32_t kFINALFUNCRow = 196;
  static constexpr uint32_t kArgumentsDescRow = 197;
  static constexpr uint32_t kArgCountMinRow = 198;
  static constexpr uint32_t kArgCountMaxRow = 199;
  static constexpr uint32_t kFuncDescRow = 200;
  // The kind its procedures are registered under among what it uses.
  static constexpr int32_t kProcedureUse = 9;
  // Its kind as a consumer: one that holds something compiled.
  static constexpr int32_t kConsumerKind = 11;

  // An aggregate of the database (no reference held); without a description
  // it starts with one that carries only the name. Nothing is written here.
  UDF_Aggr(I_DatabaseEx& database, int32_t id, String name, String text,
           smart_ptr<UDF_Aggr_Description> description);

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_UDF_Aggr.
  String const& get_Name() const override { return mName; }
  int32_t get_ID() const override { return mID; }
  String const& get_Text() const override { return mText; }
  // Counts one use; prepares the description when it is not prepared and
  // then binds the functions. The errors of preparing pass unchanged and
  // leave it unprepared: without the installed preparer that is
  // xFeatureError ERR_FEATURE_NOT_SUPPORTED, a missing procedure
  // xUDF_AggrError ERR_AGGR_FUNCTION_DESCR_PARAM_NOT_FOUND.
  smart_ptr<UDF_Aggr_Description> get_Description() override;
  // The users drop what they compiled against the aggregate, and the next
  // get_Description prepares again.
  void Unprepare() override;
  // The SFUNC and FINALFUNC procedures become used objects (once each) and
  // learn the aggregate as their consumer.
  void BindFunctions() override;
  Statistics* get_Statistics() override { return &mStatistics; }
  UDF_Aggr_Signature get_Signature() const override;

  // I_SchemaObjectIdentity.
  String get_ObjectName() const override { return mName; }
  int32_t get_ObjectID() const override { return mID; }

  // Goods and consumer.
  String get_Description() const override;
  int32_t get_ConsumerKind() const override { return kConsumerKind; }
  String get_ConsumerName() const override { return get_Description(); }
  // A procedure it uses changed: prepare again on the next use.
  void ResetCompiled() override { Unprepare(); }
  // The definition as stored, prepared or not.
  smart_ptr<UDF_Aggr_Description> const& get_StoredDescription() const { return mDescription; }

 protected:
  // Every attribute in row order, long texts beyond 503 characters to the
  // long-text column.
  void StoreDefinition() override;
  void LoadDefinition() override;

 private:
  // The procedure of the name, found without a warning; null when absent.
  smart_ptr<I_StoredProcedure> FindProcedure_(String const& name) const;

  I_DatabaseEx* mDatabase;
  int32_t mID;
  String mName;
  String mText;
  smart_ptr<UDF_Aggr_Description> mDescription;
  UDF_Aggr_Statistics mStatistics;
};

}  // namespace tqr
