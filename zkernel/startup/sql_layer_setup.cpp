// STAND-IN, to be replaced when the SQL sessions join the kernel: the SQL
// layer's shutdown has no local connection to shut down yet. Local SQL
// databases are the native database with the one SQL operation the foundation
// knows: the way to the native database.
#include "zkernel/startup/sql_layer_setup.h"

#include "zkernel/catalog/database/database_imp.h"
#include "zshared/values/sql/i_sql_database.h"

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

  smart_ptr<I_Database> get_BaseDatabase() const override {
    return smart_ptr<I_Database>(const_cast<I_DatabaseEx*>(static_cast<I_DatabaseEx const*>(this)));
  }

 protected:
  void OnFinalRelease() const override { LockForDestruction(); }
};

}  // namespace

smart_ptr<I_SqlDatabase> CreateSqlDatabase(EStorageType storage, bool flag) {
  return smart_ptr<I_SqlDatabase>(new SqlDatabase(storage, flag));
}

void ZSQL_OnZarquineShutDown() {}

}  // namespace zsql
}  // namespace tqr
