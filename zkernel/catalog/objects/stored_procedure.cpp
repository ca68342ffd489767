#include "zkernel/catalog/objects/stored_procedure.h"

#include <string>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_factory.h"
#include "zkernel/catalog/names/name_checks.h"
#include "zshared/foundation/enums/enum_names.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// Catalogue IDs of a procedure's attributes.
constexpr int32_t kNameAttribute = -900;
constexpr int32_t kIdAttribute = -901;
constexpr int32_t kTextAttribute = -902;
constexpr int32_t kLanguageAttribute = -903;
constexpr int32_t kUDFAttribute = -904;
constexpr int32_t kUDFResultLengthAttribute = -905;
constexpr int32_t kDeterministicLevelAttribute = -906;

}  // namespace

UDF_Preparer pUDF_Prepare = nullptr;

ProcedurePrepareHook& GetProcedurePrepareHook() {
  static ProcedurePrepareHook hook;
  return hook;
}

String StoredProcedureGoods::get_Description() const {
  String text(u"stored procedure '");
  text += DescribedName_();
  text += String(u"'");
  return text;
}

StoredProcedure::StoredProcedure(I_DatabaseEx* database, int32_t id, String const& name, String const& text,
                                 smart_ptr<I_SqlNode> compiled, SP_Language language)
    : mDatabase(database),
      mLanguage(language),
      mId(id),
      mName(name),
      mText(text),
      mCompiled(std::move(compiled)) {
  put_SchemaKind(ESchemaKind::kProcedure);
}

StoredProcedure::StoredProcedure(I_DatabaseEx* database) : mDatabase(database) {
  put_SchemaKind(ESchemaKind::kProcedure);
}

StoredProcedure_Extension::StoredProcedure_Extension(I_DatabaseEx* database, String const& name,
                                                     uint16_t minimum, uint16_t maximum, int32_t level,
                                                     Entry entry, void* userData)
    : StoredProcedure(database, 0, name, String(), nullptr, kSP_Extension),
      mExtensionLevel(level),
      mEntry(entry),
      mUserData(userData) {
  SetArgumentCounts(minimum, maximum);
}

INTERFACE_ITEM const* StoredProcedure::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {
      {I_Goods::kInterfaceId, FaceOffset<I_Goods>(this)},
      {I_Consumer::kInterfaceId, FaceOffset<I_Consumer>(this)},
      {I_SchemaStorable::kInterfaceId, FaceOffset<I_SchemaStorable>(this)},
      {kIID_ForeignPlugin, FaceOffset<I_ForeignPlugin>(this)},
      {I_StoredProcedure::kInterfaceId, FaceOffset<I_StoredProcedure>(this)},
      {0, 0}};
  return kTable;
}

// ---- name and text

void StoredProcedure::put_Name(String const& name) {
  if (!IsValidSchemaName(name)) throw xStoredProcedureError(ERR_SP_BAD_NAME, name.c_str());
  ThrowIfSchemaReadOnly();
  if (StringCompare(name, mName, false) == 0) return;
  CheckStoredProcedureNameIsUnique(mDatabase, name);
  if (Writes_()) WriteSchemaString(CatalogueRowOfAttribute(kNameAttribute), name);
  if (mDatabase) mDatabase->RenameProcedure(this, name);
  mName = name;
}

void StoredProcedure::put_Text(String const& text) {
  ThrowIfSchemaReadOnly();
  mText = text;
  if (Writes_()) WriteSchemaString(CatalogueRowOfAttribute(kTextAttribute), mText);
  // It must be prepared again, and so must what was compiled against it.
  put_SqlNode(nullptr);
}

// ---- compiled body

smart_ptr<I_SqlNode> StoredProcedure::get_SqlNode() {
  mStatistics.Increment(0);
  return mCompiled;
}

void StoredProcedure::put_SqlNode(smart_ptr<I_SqlNode> node) {
  mCompiled = std::move(node);
  if (!mCompiled) WarnAffectedConsumers(String());
}

void StoredProcedure::RunSqlNode(void* arguments) {
  if (!mCompiled && mDatabase)
    if (ProcedurePrepareHook const& prepare = GetProcedurePrepareHook())
      if (smart_ptr<I_SqlNode> compiled = prepare(*mDatabase, *this)) put_SqlNode(std::move(compiled));
  smart_ptr<I_SqlNode> const compiled = get_SqlNode();
  if (!compiled) {
    std::string what = "Running stored procedure \"";
    what += mName.isEmpty() ? "" : mName.getBufferUtf8();
    what += "\" without the SQL layer";
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what);
  }
  compiled->Run(arguments);
}

// ---- settings

void StoredProcedure::put_IsUDF(bool udf) {
  ThrowIfSchemaReadOnly();
  mIsUDF = udf;
  if (Writes_()) WriteSchemaInt(CatalogueRowOfAttribute(kUDFAttribute), udf ? 1 : 0);
}

void StoredProcedure::put_DeterministicLevel(int32_t level) {
  ThrowIfSchemaReadOnly();
  mDeterministicLevel = level;
  if (Writes_()) WriteSchemaInt(CatalogueRowOfAttribute(kDeterministicLevelAttribute), level);
}

void StoredProcedure::put_UDFResultLength(int32_t length) {
  ThrowIfSchemaReadOnly();
  mUDFResultLength = length;
  if (Writes_()) WriteSchemaInt(CatalogueRowOfAttribute(kUDFResultLengthAttribute), length);
}

void StoredProcedure::SetArgumentCounts(uint16_t minimum, uint16_t maximum) {
  mMinArguments = minimum;
  mMaxArguments = maximum;
}

// ---- schema

void StoredProcedure::StoreDefinition() {
  WriteSchemaInt(CatalogueRowOfAttribute(kIdAttribute), mId);
  WriteSchemaString(CatalogueRowOfAttribute(kNameAttribute), mName);
  WriteSchemaString(CatalogueRowOfAttribute(kLanguageAttribute), String(SP_Language2String(mLanguage)));
  WriteSchemaString(CatalogueRowOfAttribute(kTextAttribute), mText);
  WriteSchemaInt(CatalogueRowOfAttribute(kUDFAttribute), mIsUDF ? 1 : 0);
  WriteSchemaInt(CatalogueRowOfAttribute(kUDFResultLengthAttribute), mUDFResultLength);
  WriteSchemaInt(CatalogueRowOfAttribute(kDeterministicLevelAttribute), mDeterministicLevel);
}

void StoredProcedure::LoadDefinition() {
  mId = ReadSchemaInt(CatalogueRowOfAttribute(kIdAttribute));
  mName = ReadSchemaString(CatalogueRowOfAttribute(kNameAttribute));
  // A damaged item gives no procedure: its name would name nothing.
  if (!IsValidSchemaName(mName)) throw xStoredProcedureError(ERR_SP_BAD_NAME, mName.c_str());
  mText = ReadSchemaString(CatalogueRowOfAttribute(kTextAttribute));
  String const language = ReadSchemaString(CatalogueRowOfAttribute(kLanguageAttribute));
  mLanguage = String2SP_Language(language.isEmpty() ? "" : language.getBufferUtf8());
  mIsUDF = ReadSchemaInt(CatalogueRowOfAttribute(kUDFAttribute)) != 0;
  mUDFResultLength = ReadSchemaInt(CatalogueRowOfAttribute(kUDFResultLengthAttribute));
  if (int32_t const level = ReadSchemaInt(CatalogueRowOfAttribute(kDeterministicLevelAttribute)); level != 0)
    mDeterministicLevel = level;
}

}  // namespace tqr
