// STAND-IN, to be replaced when the SQL sessions join the kernel: the SQL
// layer's shutdown has no local connection to shut down yet. Local SQL
// databases are the native database with the one SQL operation the foundation
// knows: the way to the native database.
#include "zkernel/database/database_imp.h"
#include "zkernel/startup/sql_layer_setup.h"
#include "zshared/values/sql/i_sql_database.h"
#include "zshared/values/sql/i_sql_statement.h"

namespace tqr {

namespace zsql {
namespace {

class SqlDatabase final : public UnknownImpl<Database_imp, I_SqlDatabase> {
 public:
  SqlDatabase(EStorageType storageType, bool privateCaches)
      : UnknownImpl<Database_imp, I_SqlDatabase>(storageType, privateCaches) {}

  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const table[] = {
        {I_Database::kInterfaceId, FaceOffset<I_Database>(this)},
        {I_DatabaseEx::kInterfaceId, FaceOffset<I_DatabaseEx>(this)},
        {I_Encryptable::kInterfaceId, FaceOffset<I_Encryptable>(this)},
        {I_EncryptableEx::kInterfaceId, FaceOffset<I_EncryptableEx>(this)},
        {1004, FaceOffset<I_Localizable>(this)},
        {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
        {608, FaceOffset<I_ForeignPlugin>(this)},
        {I_SqlDatabase::kInterfaceId, FaceOffset<I_SqlDatabase>(this)},
        {0, 0}};
    return table;
  }

  // No SQL text runs here yet.
  smart_ptr<I_SqlStatement> Create(const String&) override { Refuse(); }
  using Database_imp::Create;
  void RemoveStatement(I_SqlStatement*) override { Refuse(); }
  I_SqlStatement* get_Statement(uint32_t) const override { return nullptr; }
  uint32_t get_StatementCount() const override { return 0; }
  smart_ptr<I_Cursor> SqlSelect(const String&, ECursorLocation, ELockType, ECursorDirection,
                                smart_ptr<BindValues>) override {
    Refuse();
  }
  uint32_t SqlExecute(const String&, smart_ptr<BindRows>) override { Refuse(); }
  uint32_t SqlExecute(const String&, smart_ptr<BindValues>) override { Refuse(); }
  smart_ptr<QueryResult> SqlQuery(const String&, ECursorLocation, ELockType, ECursorDirection,
                                  smart_ptr<BindValues>) override {
    Refuse();
  }
  smart_ptr<QueryResult> SqlQueryEx(const String&, uint16_t, ECursorLocation, ELockType, ECursorDirection,
                                    smart_ptr<BindValues>) override {
    Refuse();
  }
  smart_ptr<QueryResult> SqlQueryEx2(const String&, uint16_t, ECursorLocation, ELockType, ECursorDirection,
                                     smart_ptr<BindValues>, smart_ptr<I_Location>) override {
    Refuse();
  }
  uint32_t get_CursorCount() const override { return 0; }
  I_Cursor* get_Cursor(uint32_t) const override { return nullptr; }
  int32_t CancelQuery() override { return 0; }

  smart_ptr<I_Database> get_BaseDatabase() const override {
    return smart_ptr<I_Database>(const_cast<I_DatabaseEx*>(static_cast<I_DatabaseEx const*>(this)));
  }

 protected:
  [[noreturn]] static void Refuse() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "SQL texts"); }
  void OnFinalRelease() const override { LockForDestruction(); }
};

}  // namespace

smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool flag) {
  return smart_ptr<I_SqlDatabase>(new SqlDatabase(storage, flag));
}

void ZSQL_OnZarquineShutDown() {}

}  // namespace zsql
}  // namespace tqr
