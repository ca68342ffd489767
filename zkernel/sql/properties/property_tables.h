// The built-in property names of every object kind that SET PROPERTY and GET
// PROPERTY reach, one table per kind: a name, the property's number within
// its kind and its flags. A table is sorted by name without regard to case
// and searched by halves; it is built once, on the first call of its
// accessor, from a row list in the kind's own order, so the order of the rows
// does not matter and SHOW PROPERTIES lists the names alphabetically.
//
// Flags: System (every row), ReadOnly (SET refuses the name), Temporary (the
// value belongs to the process or the connection and is not kept with the
// object), Inherited (no row carries it). Rows therefore hold 1, 3 or 5.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

enum EPropertyFlags : uint16_t {
  kPropertySystem = 1,
  kPropertyReadOnly = 2,
  kPropertyTemporary = 4,
  kPropertyInherited = 8
};

enum class GlobalPropertyName : int32_t {
  WarningMode,
  TuneMode,
  OnChangeTypeZeroPtr,
  ReportLogMode,
  Language,
  DumpSortOrder,
  LogFilesLocation,
  LazySQLCompilation,
  AsyncSQLTreesClone,
  KeyPointOptimisation,
  UDFReusableTreeOptimisation
};

// The server's names, in the order of the row list (the enumerator is the
// row's position).
enum class ServerPropertyName : int32_t { OS, OS_ARCH, zKernel_TYPE };

enum class ConnectionPropertyName : int32_t {
  SSL,
  SSL_cipherBits,
  SSL_compression,
  SSL_cipher,
  SSL_version,
  SSL_cipher_version,
  SSL_client_X509_info,
  SSL_server_X509_info,
  ClientID,
  RemoteID,
  Login,
  AppName,
  Address,
  Port,
  LoginTime,
  LastActivityTime,
  ActiveDatabase,
  CursorCount,
  Kind
};

enum class EncryptionPropertyName : int32_t { Encrypted, StructureEncrypted, RequiresEncryptionKey };

enum class CollationPropertyName : int32_t {
  AlternateHandling,
  CaseFirst,
  CaseLevel,
  FrenchCollation,
  HiraganaQuaternaryMode,
  IOEncoding,
  LocaleName,
  NormalizationMode,
  NumericCollation,
  StorageEncoding,
  Strength
};

enum class DatabasePropertyName : int32_t {
  ACL,
  CenturyBound,
  Century1,
  Century2,
  DateTimeFormat,
  DateSeparator,
  Mode,
  IndexCount,
  LinkCount,
  Path,
  ProcedureCount,
  SegmentSize,
  SchemaVersion,
  SchemaChangesCounter,
  Size,
  StorageType,
  TableCount,
  TmpTableCount,
  UserTableCount,
  KeyValueCount,
  TimeSeparator,
  TriggerCount,
  ViewCount,
  EnableQueryPool,
  QueryPoolMaxSize,
  EventCount,
  Journaled,
  IsMonitored,
  TypeCount,
  UserTypeCount,
  SequenceCount,
  ID,
  IdentsCaseSensitive,
  ReadOnly,
  KeyDelimiter,
  ReindexMTFlag,
  DiagnoseMTFlag,
  PropertyCount
};

enum class TablePropertyName : int32_t {
  ID,
  TableKind,
  StorageType,
  FieldCount,
  IndexCount,
  LinkCount,
  MethodCount,
  PhysicalRecordCount,
  RecordCount,
  Size,
  TriggerCount,
  PrimaryKey,
  PrimaryKeyConstraint,
  IndexChanges,
  CompoundIndexCount,
  IndexSize,
  KeyValueCount,
  PropertyCount
};

enum class ViewPropertyName : int32_t { ID, FieldCount, Text, TriggerCount, PropertyCount };

enum class FieldPropertyName : int32_t {
  ID,
  Size,
  Type,
  IndexByWords,
  Hashed,
  Compressed,
  SegmentSize,
  Nullable,
  Indexed,
  Unique,
  Identity,
  MethodText,
  MaxLength,
  LinkName,
  Precision,
  Scale,
  MethodDeterministicLevel,
  PropertyCount
};

enum class LinkPropertyName : int32_t {
  ID,
  Kind,
  Keys,
  Ptrs,
  LeftType,
  RightType,
  Count,
  BranchCount,
  OnDelete,
  OnUpdate,
  Owner,
  LinkedTables,
  Size,
  KeyValueCount,
  PropertyCount
};

// Id 3 belongs to no name.
enum class ProcedurePropertyName : int32_t { ID, UDF, Text, LANGUAGE = 4, PropertyCount };

enum class TriggerPropertyName : int32_t {
  ID,
  Enabled,
  Events,
  ForEachRow,
  ObjectName,
  ObjectType,
  Text,
  Time,
  PropertyCount
};

enum class IndexStylePropertyName : int32_t { ID, Temporary, PropertyCount };
enum class IndexPropertyName : int32_t { ID, PropertyCount };
enum class ConstraintPropertyName : int32_t { PropertyCount };
enum class SequencePropertyName : int32_t { ID, Temporary, PropertyCount };
enum class TypePropertyName : int32_t { ID, Name, Internal, Category, PropertyCount };

template <typename E>
struct SysPropertyDesc {
  E mId;
  uint16_t mFlags;
};

// One kind's table: entries sorted by name without regard to case.
template <typename E>
class PropertyTable {
 public:
  struct Entry {
    String mName;
    SysPropertyDesc<E> mDesc;
    bool get_IsReadOnly() const { return (mDesc.mFlags & kPropertyReadOnly) != 0; }
  };

  // The entry of the name, letter case aside; null when there is none.
  Entry const* Find(String const& name) const {
    auto const at = LowerBound(name);
    return at != mEntries.end() && at->mName.caseCompare(name) == 0 ? &*at : nullptr;
  }
  // Keeps the order; a name already present (letter case aside) is not
  // inserted again: its entry comes back with false.
  std::pair<Entry const*, bool> Insert(String name, E id, uint16_t flags) {
    auto at = LowerBound(name);
    if (at != mEntries.end() && at->mName.caseCompare(name) == 0) return {&*at, false};
    at = mEntries.insert(at, Entry{std::move(name), {id, flags}});
    return {&*at, true};
  }
  std::vector<Entry> const& get_Entries() const { return mEntries; }

 private:
  typename std::vector<Entry>::const_iterator LowerBound(String const& name) const {
    return std::lower_bound(
        mEntries.begin(), mEntries.end(), name,
        [](Entry const& entry, String const& key) { return entry.mName.caseCompare(key) < 0; });
  }

  std::vector<Entry> mEntries;
};

PropertyTable<GlobalPropertyName> const& Get_SysProperties_Global();
PropertyTable<ServerPropertyName> const& Get_SysProperties_Server();
PropertyTable<ConnectionPropertyName> const& Get_SysProperties_Connection();
PropertyTable<EncryptionPropertyName> const& Get_SysProperties_Encryption();
PropertyTable<CollationPropertyName> const& Get_SysProperties_Collation();
PropertyTable<DatabasePropertyName> const& Get_SysProperties_Database();
PropertyTable<TablePropertyName> const& Get_SysProperties_Table();
PropertyTable<ViewPropertyName> const& Get_SysProperties_View();
PropertyTable<FieldPropertyName> const& Get_SysProperties_Field();
PropertyTable<LinkPropertyName> const& Get_SysProperties_Link();
PropertyTable<ProcedurePropertyName> const& Get_SysProperties_Procedure();
PropertyTable<TriggerPropertyName> const& Get_SysProperties_Trigger();
PropertyTable<IndexStylePropertyName> const& Get_SysProperties_IndexStyle();
PropertyTable<IndexPropertyName> const& Get_SysProperties_Index();
PropertyTable<ConstraintPropertyName> const& Get_SysProperties_Constraint();
PropertyTable<SequencePropertyName> const& Get_SysProperties_Sequence();
PropertyTable<TypePropertyName> const& Get_SysProperties_Type();

// What SET PROPERTY ... OF SERVER does with a server name: refuse it (a
// read-only row), hand it to the server's settings object, or accept it and
// do nothing; and whether GET answers it without the server (a constant).
enum class EServerSetAction : uint8_t { kRefused, kForward, kIgnore };
EServerSetAction ServerSetActionOf(ServerPropertyName id);
bool IsServerConstant(ServerPropertyName id);

// The current name of an old server setting name (letter case aside), else
// the name itself.
String const& GetRealVarName_Server(String const& name);

}  // namespace tqr::zsql
