// A stored procedure of a database: its definition (name, language, source
// text, UDF settings, argument counts, description), its compiled body and
// its statistics. Compiling and running belong to the SQL layer, which
// installs the preparation hook; until it is installed a procedure cannot
// be compiled, and running one without a compiled body throws xFeatureError
// ERR_FEATURE_NOT_SUPPORTED.
//
// A procedure is a used object (kind 5) of the objects that call it and a
// user of what it calls: when one of those changes, or its own text does,
// it drops its compiled body and tells its own users. It takes no lock: its
// callers hold the global engine lock.
//
// Stored form: an item of kind Procedure below the database's item in the
// system tables, with the attributes ProcID, Name, ProcLanguage ("SQL",
// "zarquine_python", "zarquine_JS", "extension" or "builtin"), ProcText (a
// text longer than 503 units goes to the item's long-text column), ProcUDF
// (0 or 1), ProcUDFResultLength and ProcDeterministicLevel, numbers as
// signed decimal text.
#pragma once

#include <cstdint>
#include <functional>

#include "zkernel/base/reporting/statistics.h"
#include "zkernel/catalog/database/schema_objects.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zshared/foundation/attachments/foreign_plugin.h"

namespace tqr {

class I_DatabaseEx;

// Compiles the procedure's text for its database; null when it compiles to nothing.
using ProcedurePrepareHook =
    std::function<smart_ptr<I_SqlNode>(I_DatabaseEx& database, I_StoredProcedure& procedure)>;
// Installed once at start by the SQL layer; empty until then. Tests put
// their own in place and restore the old one.
ProcedurePrepareHook& GetProcedurePrepareHook();

// Prepares a stored function the database has just loaded (its catalog entry
// takes the function's return type); installed by the SQL layer, null until
// then. A function that cannot be prepared yet stays as loaded.
using UDF_Preparer = void (*)(I_DatabaseEx& database, I_StoredProcedure& function);
extern UDF_Preparer pUDF_Prepare;

// The procedure's face with its free-text description; the goods part
// keeps its own get_Description (the name for messages).
class StoredProcedureFace : public I_StoredProcedure {
 public:
  String const& get_Description() const override { return mDescription; }

 protected:
  String mDescription;
};

// The goods part: kind 5, named "stored procedure '<name>'" in messages.
class StoredProcedureGoods : public Goods_Imp {
 public:
  int32_t get_ObjectKind() const override { return 5; }
  String get_Description() const override;

 protected:
  virtual String const& DescribedName_() const = 0;
};

class StoredProcedure : public UnknownJoined<UnknownImpl<StoredProcedureFace>, StoredProcedureGoods,
                                             Consumer_Imp, ForeignPlugin_imp>,
                        public I_SchemaStorable_Impl {
 public:
  static constexpr int32_t kObjectKind = 5;

  // The database checks the name first.
  StoredProcedure(I_DatabaseEx* database, int32_t id, String const& name, String const& text,
                  smart_ptr<I_SqlNode> compiled, SP_Language language);
  // The form the schema loader fills: ID 0, no name, language SQL.
  explicit StoredProcedure(I_DatabaseEx* database);

  INTERFACE_ITEM const* GetInterfaceTable() const override;

  // I_NamedSchemaObject.
  String const& get_Name() const override { return mName; }
  int32_t get_ID() const override { return mId; }

  // I_StoredProcedure. Every change of a stored procedure of a read-only
  // database is refused with ERR_DB_READ_ONLY.
  SP_Language get_Language() const override { return mLanguage; }
  // ERR_SP_BAD_NAME for a malformed name, ERR_SP_NAME_NOT_UNIQUE for one
  // another routine has; a change of letter case only changes nothing.
  void put_Name(String const& name) override;
  String const& get_Text() const override { return mText; }
  // Drops the compiled body (its users are told).
  void put_Text(String const& text) override;
  smart_ptr<I_SqlNode> get_SqlNode() override;
  // Without a compiled body the procedure's users are told.
  void put_SqlNode(smart_ptr<I_SqlNode> node) override;
  Statistics* get_Statistics() const override { return &mStatistics; }
  bool get_IsUDF() const override { return mIsUDF; }
  void put_IsUDF(bool udf) override;
  int32_t get_DeterministicLevel() const override { return mDeterministicLevel; }
  void put_DeterministicLevel(int32_t level) override;
  int32_t get_UDFResultLength() const override { return mUDFResultLength; }
  void put_UDFResultLength(int32_t length) override;
  void SetArgumentCounts(uint16_t minimum, uint16_t maximum) override;
  uint16_t get_MinArgumentCount() const override { return mMinArguments; }
  uint16_t get_MaxArgumentCount() const override { return mMaxArguments; }
  // Kept in memory only, as the counts are: each compilation sets both.
  String const& get_Signature() const override { return mSignature; }
  void put_Signature(String const& signature) override { mSignature = signature; }
  void put_Description(String const& text) override { mDescription = text; }
  // Compiles first through the preparation hook when nothing is compiled.
  void RunSqlNode(void* arguments) override;

  // I_Consumer.
  int32_t get_ConsumerKind() const override { return kObjectKind; }
  String get_ConsumerName() const override { return StoredProcedureGoods::get_Description(); }
  // Something the procedure uses changed.
  void ResetCompiled() override { put_SqlNode(nullptr); }

 protected:
  void StoreDefinition() override;
  void LoadDefinition() override;
  String const& DescribedName_() const override { return mName; }

 private:
  bool Writes_() const { return get_IsStored() && get_IsPersistent(); }

  I_DatabaseEx* mDatabase;
  SP_Language mLanguage = kSP_SQL;
  bool mIsUDF = false;
  int32_t mDeterministicLevel = 1;
  int32_t mUDFResultLength = 0;
  int32_t mId = 0;
  String mName;
  String mText;
  smart_ptr<I_SqlNode> mCompiled;
  mutable SP_Statistics mStatistics;
  uint16_t mMinArguments = 0;
  uint16_t mMaxArguments = 0;
  String mSignature;
};

// A procedure that a loaded extension registers for a database or for all
// databases (no database): language extension, the argument counts and
// deterministic level the extension gives, its native entry and the data
// handed back to that entry. It keeps no definition in any schema: nothing
// of it is written or read, whatever schema it is placed under.
class StoredProcedure_Extension final : public StoredProcedure {
 public:
  // The entry as the host function table received it; the SQL layer that
  // runs the procedure calls it in that table's procedure form.
  using Entry = void (*)();

  StoredProcedure_Extension(I_DatabaseEx* database, String const& name, uint16_t minimum, uint16_t maximum,
                            int32_t level, Entry entry, void* userData);

  // The extension's level, whatever the procedure's own setting says.
  int32_t get_DeterministicLevel() const override { return mExtensionLevel; }
  bool get_IsPersistent() const override { return false; }
  Entry get_Entry() const { return mEntry; }
  void* get_UserData() const { return mUserData; }

 protected:
  void StoreDefinition() override {}
  void LoadDefinition() override {}

 private:
  int32_t mExtensionLevel;
  Entry mEntry;
  void* mUserData;
};

}  // namespace tqr
