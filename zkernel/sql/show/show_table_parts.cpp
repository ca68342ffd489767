#include "zkernel/sql/show/show_table_parts.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "zkernel/access/indexes/i_index.h"
#include "zkernel/access/indexes/index_compound.h"
#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/base/context/restore_value.h"
#include "zkernel/catalog/constraints/constraint_check.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/fld_approximate.h"
#include "zkernel/catalog/fields/fld_array.h"
#include "zkernel/catalog/fields/fld_blob.h"
#include "zkernel/catalog/fields/fld_string_fields.h"
#include "zkernel/catalog/fields/i_fld_string.h"
#include "zkernel/catalog/fulltext/fts_catalog.h"
#include "zkernel/catalog/fulltext/fts_embedded_store.h"
#include "zkernel/catalog/fulltext/fts_identifiers.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/tables/index_field_list.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zkernel/sql/show/show_faces.h"
#include "zkernel/sql/show/show_resolvers.h"
#include "zkernel/sql/tables/derived_table.h"
#include "zkernel/sql/views/view_queries.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/properties/i_property.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/array/array_text.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/variant/value_variant.h"

namespace tqr::zsql {
namespace {

using K = ShowKind;

// ---- SHOW COLUMNS

enum ColumnsColumn : size_t {
  kColName,
  kColType,
  kColId,
  kColNullable,
  kColIndexed,
  kColIndexByWords,
  kColIsMethod,
  kColUnique,
  kColIndexHashed,
  kColIdentity,
  kColMethodText,
  kColMaxLength,
  kColSegmentSize,
  kColDefaultValue,
  kColNumericType,
  kColEncrypted,
  kColStructureEncrypted,
  kColRequiresKey,
  kColCustomProperties,
  kColMethodValid,
  kColCompressed,
  kColScale,
  kColPrecision,
  kColDefaultExpression,
  kColArrayType,
  kColArrayNumericType,
  kColArrayItemCount,
};

constexpr std::array<ShowColumn, 27> kColumnsLayout{{
    {u"fld_name", K::kVarChar},
    {u"fld_type", K::kString},
    {u"fld_id", K::kULong},
    {u"fld_nullable", K::kBoolean},
    {u"fld_indexed", K::kBoolean},
    {u"fld_index_by_words", K::kBoolean},
    {u"fld_is_method", K::kBoolean},
    {u"fld_unique", K::kBoolean},
    {u"fld_indexhashed", K::kBoolean},
    {u"fld_identity", K::kBoolean},
    {u"fld_method_text", K::kVarChar},
    {u"fld_max_length", K::kULong},
    {u"fld_segment_size", K::kULong},
    {u"fld_default_value", K::kVarChar, 0, true},
    {u"fld_numeric_type", K::kULong},
    {u"fld_encrypted", K::kBoolean, 0, true},
    {u"fld_structure_encrypted", K::kBoolean, 0, true},
    {u"fld_requires_encryption_key", K::kBoolean, 0, true},
    {u"fld_custom_property_count", K::kULong, 0, true},
    {u"fld_method_valid", K::kBoolean, 0, true},
    {u"fld_compressed", K::kBoolean},
    {u"fld_scale", K::kUShort, 0, true},
    {u"fld_precision", K::kUShort, 0, true},
    {u"fld_default_expression", K::kVarChar, 0, true},
    {u"fld_array_type", K::kString, 0, true},
    {u"fld_array_numeric_type", K::kULong, 0, true},
    {u"fld_array_item_count", K::kULong, 0, true},
}};

// ---- SHOW CHECKS

enum ChecksColumn : size_t { kChkName, kChkEnabled, kChkTableLevel, kChkTmp, kChkText };

constexpr std::array<ShowColumn, 5> kChecksLayout{{
    {u"fld_name", K::kVarChar},
    {u"fld_enabled", K::kBoolean},
    {u"fld_table_level", K::kBoolean},
    {u"fld_tmp", K::kBoolean},
    {u"fld_text", K::kVarChar},
}};

// ---- SHOW CONSTRAINTS

enum ConstraintsColumn : size_t {
  kConName,
  kConKind,
  kConFieldNames,
  kConEnabled,
  kConTableLevel,
  kConTmp,
  kConIndexName,
};

constexpr std::array<ShowColumn, 7> kConstraintsLayout{{
    {u"fld_name", K::kVarChar},
    {u"fld_kind", K::kVarChar},
    {u"fld_field_names", K::kVarChar},
    {u"fld_enabled", K::kBoolean},
    {u"fld_table_level", K::kBoolean},
    {u"fld_tmp", K::kBoolean},
    {u"fld_index_name", K::kVarChar},
}};

// By constraint kind, from 0.
constexpr std::array<char16_t const*, 5> kConstraintKindTexts{
    u"Primary Key", u"Unique", u"Check", u"Foreign Key", u"Index",
};

// ---- SHOW INDEXES

enum IndexesColumn : size_t {
  kIdxName,
  kIdxFieldName,
  kIdxUnique,
  kIdxType,
  kIdxValid,
  kIdxDistinctValues,
  kIdxIndexByWords,
  kIdxForceIndexed,
  kIdxConstraintName,
  kIdxSize,
  kIdxFtsAnalyzer,
  kIdxFtsLanguage,
};

constexpr std::array<ShowColumn, 12> kIndexesLayout{{
    {u"fld_name", K::kVarChar},
    {u"fld_field_name", K::kVarChar},
    {u"fld_unique", K::kBoolean},
    {u"fld_index_type", K::kVarChar},
    {u"fld_valid", K::kBoolean},
    {u"fld_distinct_values_count", K::kULong},
    {u"fld_index_by_words", K::kBoolean},
    {u"fld_force_indexed", K::kBoolean},
    {u"fld_constraint_name", K::kVarChar},
    {u"fld_size", K::kULLong},
    {u"fld_fts_analyzer", K::kVarChar},
    {u"fld_fts_language", K::kVarChar},
}};

String ShowText8(std::string const& utf8) {
  std::u16string const text = Utf8ToUtf16(utf8);
  return String(text.data(), static_cast<int>(text.size()));
}

String ValueText(I_Value const& value) {
  switch (value.get_Type()) {
    case kTypeVariant:
      return Variant2String(value);
    case kTypeArray:
      return Array2String(&value);
    default:
      return value.get_String();
  }
}

String TypeText(I_Field const& field) {
  uint32_t const type = OwnTypeOf(field);
  // An enumeration's field is known by the name of its type.
  if (type == kTypeEnum8 || type == kTypeEnum16) return field.get_TypeString("en_US");
  char const* name = GetInternalTypeCodeString(type);
  return String(name ? name : "");
}

bool IndexedByWords(I_Field const& field) {
  I_FldString* options = ShowFaceOf<I_FldString>(&field);
  return options && options->get_IndexByWords();
}

void PutColumnRow(ShowRows& rows, I_Field& field) {
  rows.PutText(kColName, field.get_Name());
  rows.PutText(kColType, TypeText(field));
  rows.PutNumber(kColId, field.get_ID());
  rows.PutBool(kColNullable, field.get_Nullable());
  rows.PutBool(kColIndexed, field.get_Indexed());
  rows.PutBool(kColIndexByWords, IndexedByWords(field));
  rows.PutBool(kColIsMethod, field.get_IsMethod());
  rows.PutBool(kColUnique, field.get_Unique());
  rows.PutBool(kColIndexHashed, field.get_IndexHashed());
  rows.PutBool(kColIdentity, field.get_Identity());
  rows.PutText(kColMethodText, field.get_MethodText());
  if (I_FldBlobEx* blob = ShowFaceOf<I_FldBlobEx>(&field)) {
    rows.PutNumber(kColMaxLength, 0);
    rows.PutNumber(kColSegmentSize, blob->get_BlobSegmentSize());
    rows.PutBool(kColCompressed, blob->get_Compressed());
  } else {
    rows.PutNumber(kColMaxLength, field.get_MaxLength());
    rows.PutNumber(kColSegmentSize, 0);
    rows.PutBool(kColCompressed, false);
  }
  if (I_FldApproximate* approximate = ShowFaceOf<I_FldApproximate>(&field)) {
    rows.PutNumber(kColScale, approximate->get_Scale());
    rows.PutNumber(kColPrecision, approximate->get_Precision());
  }
  smart_ptr<I_Value> byDefault = field.get_DefaultValue();
  if (byDefault && !byDefault->get_IsNull()) rows.PutText(kColDefaultValue, ValueText(*byDefault));
  String const expression = field.get_DefaultExpression();
  if (!expression.isEmpty()) rows.PutText(kColDefaultExpression, expression);
  rows.PutNumber(kColNumericType, OwnTypeOf(field));
  if (I_Encryptable* keyed = ShowFaceOf<I_Encryptable>(&field)) {
    rows.PutBool(kColEncrypted, keyed->get_IsEncrypted());
    rows.PutBool(kColStructureEncrypted, keyed->get_IsStructureEncrypted());
    rows.PutBool(kColRequiresKey, keyed->RequiresEncryptionKey());
  }
  if (std::optional<uint32_t> custom = CustomPropertyCount(&field))
    rows.PutNumber(kColCustomProperties, *custom);
  if (field.get_IsMethod()) {
    // A text that does not compile still makes a method, one without a tree.
    auto* kernel = dynamic_cast<I_FieldEx*>(&field);
    smart_ptr<I_Method> const method = kernel ? kernel->get_Method() : nullptr;
    auto* formula = dynamic_cast<Method_SQL*>(method.get());
    rows.PutBool(kColMethodValid, formula && formula->get_IsCompiled());
  }
  if (I_FldArray* array = ShowFaceOf<I_FldArray>(&field)) {
    char const* itemName = GetInternalTypeCodeString(array->get_ItemsType());
    rows.PutText(kColArrayType, String(itemName ? itemName : ""));
    rows.PutNumber(kColArrayNumericType, array->get_ItemsType());
    rows.PutNumber(kColArrayItemCount, array->get_DimSize());
  }
}

I_Constrainable* ConstraintsOf(I_Table& table) {
  return dynamic_cast<I_Constrainable*>(&table);
}

// The names of the table's constraints that the index serves, joined by ", ".
String ConstraintNamesOf(I_Constrainable* constraints, I_Index const* index) {
  String names;
  for (uint16_t i = 1; constraints && i <= constraints->get_ConstraintCount(); ++i) {
    I_Constraint* constraint = constraints->get_ConstraintAt(i);
    if (!constraint || constraint->get_Index() != index) continue;
    if (!names.isEmpty()) names += String(u", ");
    names += constraint->get_Name();
  }
  return names;
}

void PutIndexRow(ShowRows& rows, Index_Imp& index, String const& fields, I_Constrainable* constraints) {
  rows.PutText(kIdxName, index.get_Name());
  rows.PutText(kIdxFieldName, fields);
  rows.PutBool(kIdxUnique, index.get_IsUniqueIndex());
  rows.PutText(kIdxType, String(index.get_IsHashed() ? u"Hash" : u"Normal"));
  rows.PutBool(kIdxValid, index.get_IsValid());
  rows.PutNumber(kIdxDistinctValues, index.get_DistinctValueCount());
  rows.PutText(kIdxConstraintName, ConstraintNamesOf(constraints, &index));
  rows.PutText(kIdxFtsAnalyzer, String());
  rows.PutText(kIdxFtsLanguage, String());
}

// The database's index of a field of the table; null when it has none.
Index_Imp* FieldIndexOf(I_DatabaseEx& database, I_Field const* field) {
  ArrayOfIndexes const* indexes = database.get_Indexes();
  for (uint32_t i = 1; indexes && i <= indexes->get_Count(); ++i) {
    auto* index = dynamic_cast<Index_Imp*>(indexes->get_ItemAt(i).get());
    if (index && !dynamic_cast<Index_Compound*>(index) && index->get_Field() == field) return index;
  }
  return nullptr;
}

// The table's full-text indexes in the order of its catalog; one whose
// fields are all gone is passed over.
void PutFullTextIndexRows(ShowRows& rows, I_Table& table) {
  auto* kernel = dynamic_cast<I_TableEx*>(&table);
  smart_ptr<I_Storage> storage = kernel ? kernel->get_TableStorage() : nullptr;
  if (!storage) throw xInternalError(ERR_INTERNAL_ERROR, u"FTS catalog: no table storage");
  FtsCatalog const catalog(storage, kernel->Fts_GetManifestState());
  for (FtsCatalog::Definition const& definition : catalog.LoadEntries()) {
    FtsIndexCatalogRef const ref{smart_ptr<I_TableEx>(kernel), definition};
    String const fields = MakeFtsIndexFieldList(ref);
    if (fields.isEmpty()) continue;
    FtsEmbeddedStore store(storage, MakeFtsStorageNamespace(definition.storageId),
                           kernel->Fts_GetManifestState());
    uint64_t size = 0;
    store.Visit([&](std::string const& name) {
      size += store.Length(name);
      return true;
    });
    rows.NewRow();
    rows.PutText(kIdxName, ShowText8(definition.name));
    rows.PutText(kIdxFieldName, fields);
    rows.PutBool(kIdxUnique, false);
    rows.PutText(kIdxType, String(u"FTS"));
    rows.PutBool(kIdxValid, !definition.needsRebuild);
    rows.PutNumber(kIdxDistinctValues, 0);
    rows.PutBool(kIdxIndexByWords, false);
    rows.PutBool(kIdxForceIndexed, false);
    rows.PutText(kIdxConstraintName, String());
    rows.PutNumber(kIdxSize, static_cast<int64_t>(size));
    rows.PutText(kIdxFtsAnalyzer, ShowText8(definition.analyzer));
    rows.PutText(kIdxFtsLanguage, ShowText8(definition.language));
    rows.AddRow();
  }
}

}  // namespace

smart_ptr<I_Table> Node_Show_TablePart::ResolveTable(SqlEnvironment& environment) {
  I_DatabaseEx& database = ResolveShowDatabase(environment, mDatabaseName);
  return ResolveShowTable(database, mTableName, environment);
}

void Node_Show_Columns::PrintTitle(I_OStream& stream) {
  PrintTitleAndName(stream, "Show columns", mTableName);
}

void Node_Show_Columns::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  if (ShowsColumnsOnly(environment, kColumnsLayout, {mTableName, mDatabaseName})) return;
  I_DatabaseEx& database = ResolveShowDatabase(environment, mDatabaseName);
  smart_ptr<I_Table> table;
  smart_ptr<I_View> view;
  ResolveShowTableOrView(environment, mTableName, database, table, view);
  // A view is listed through the table of its result, held while it is read.
  std::shared_ptr<DerivedTable> viewRows;
  if (view) {
    // Its columns alone: no row of the view is made.
    StRestoreValue<bool> const noSelection(environment.mNoSelection, true);
    viewRows = MakeViewTable(environment, *view);
    table = smart_ptr<I_Table>(viewRows->Open(environment).get());
  }
  if (!table) throw xTableError(ERR_TABLE_NOT_FOUND, ResolveShowName(environment, mTableName).c_str());
  ShowRows rows = MakeRows(kColumnsLayout);
  for (uint16_t i = 1; i <= table->get_FieldCount(); ++i) {
    smart_ptr<I_Field> field = table->get_Field(i);
    if (!field || field->get_Type() == kTypeRecID || field->get_Type() == kTypeOID) continue;
    rows.NewRow();
    PutColumnRow(rows, *field);
    rows.AddRow();
  }
}

void Node_Show_Checks::PrintTitle(I_OStream& stream) {
  PrintTitleAndName(stream, "Show Checks", mTableName);
}

void Node_Show_Checks::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  if (ShowsColumnsOnly(environment, kChecksLayout, {mTableName, mDatabaseName})) return;
  smart_ptr<I_Table> table = ResolveTable(environment);
  ShowRows rows = MakeRows(kChecksLayout);
  I_Constrainable* constraints = ConstraintsOf(*table);
  for (uint16_t i = 1; constraints && i <= constraints->get_ConstraintCount(); ++i) {
    I_Constraint* constraint = constraints->get_ConstraintAt(i);
    if (!constraint || constraint->get_Kind() != kConstraint_Check) continue;
    rows.NewRow();
    rows.PutText(kChkName, constraint->get_Name());
    rows.PutBool(kChkEnabled, constraint->get_IsEnabled());
    rows.PutBool(kChkTableLevel, constraint->get_Level() == 1);
    rows.PutBool(kChkTmp, constraint->get_IsTemporary());
    if (auto* check = dynamic_cast<Constraint_Check_Imp*>(constraint))
      rows.PutText(kChkText, check->get_CheckText());
    rows.AddRow();
  }
}

void Node_Show_Constraints::PrintTitle(I_OStream& stream) {
  PrintTitleAndName(stream, "Show constraints", mTableName);
}

void Node_Show_Constraints::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  if (ShowsColumnsOnly(environment, kConstraintsLayout, {mTableName, mDatabaseName})) return;
  smart_ptr<I_Table> table = ResolveTable(environment);
  ShowRows rows = MakeRows(kConstraintsLayout);
  I_Constrainable* constraints = ConstraintsOf(*table);
  for (uint16_t i = 1; constraints && i <= constraints->get_ConstraintCount(); ++i) {
    I_Constraint* constraint = constraints->get_ConstraintAt(i);
    if (!constraint) continue;
    rows.NewRow();
    rows.PutText(kConName, constraint->get_Name());
    String fields;
    for (uint16_t j = 1; j <= constraint->get_FieldCount(); ++j) {
      I_FieldEx* field = constraint->get_Field(j);
      if (j > 1) fields += String(u", ");
      if (field) fields += field->get_Name();
    }
    rows.PutText(kConFieldNames, fields);
    rows.PutBool(kConEnabled, constraint->get_IsEnabled());
    rows.PutBool(kConTableLevel, constraint->get_Level() == 1);
    rows.PutBool(kConTmp, constraint->get_IsTemporary());
    if (auto* index = dynamic_cast<Index_Imp*>(constraint->get_Index()))
      rows.PutText(kConIndexName, index->get_Name());
    auto const kind = static_cast<size_t>(constraint->get_Kind());
    if (kind < kConstraintKindTexts.size()) rows.PutText(kConKind, String(kConstraintKindTexts[kind]));
    rows.AddRow();
  }
}

void Node_Show_Indexes::PrintTitle(I_OStream& stream) {
  PrintTitleAndName(stream, "Show indexes", mTableName);
}

void Node_Show_Indexes::CreateResult(SqlEnvironment& environment, Node_Explain*) {
  if (ShowsColumnsOnly(environment, kIndexesLayout, {mTableName, mDatabaseName})) return;
  I_DatabaseEx& database = ResolveShowDatabase(environment, mDatabaseName);
  smart_ptr<I_Table> table = ResolveShowTable(database, mTableName, environment);
  ShowRows rows = MakeRows(kIndexesLayout);
  I_Constrainable* constraints = ConstraintsOf(*table);
  for (uint16_t i = 1; i <= table->get_FieldCount(); ++i) {
    smart_ptr<I_Field> field = table->get_Field(i);
    if (!field || !field->get_Indexed()) continue;
    Index_Imp* index = FieldIndexOf(database, field.get());
    if (!index) continue;
    rows.NewRow();
    PutIndexRow(rows, *index, field->get_Name(), constraints);
    rows.PutBool(kIdxIndexByWords, IndexedByWords(*field));
    smart_ptr<I_PropertyContainer> properties = SchemaPropertiesOf(field.get());
    smart_ptr<I_Property> forced = properties ? properties->get_Property(u"FORCE_INDEXED") : nullptr;
    rows.PutBool(kIdxForceIndexed, forced && forced->get_Boolean());
    rows.PutNumber(kIdxSize, static_cast<int64_t>(index->get_Size()));
    rows.AddRow();
  }
  auto* kernelTable = dynamic_cast<Table*>(table.get());
  for (uint32_t i = 1; kernelTable && i <= kernelTable->get_CompoundIndexCount(); ++i) {
    // A key of fixed length lives in a plain unique or non-unique index
    // over the compound value: every paged index is listed.
    auto* index = dynamic_cast<Index_Imp*>(kernelTable->get_CompoundIndex(i).get());
    if (!index) continue;
    String fields;
    IndexFieldListText(*index, true, fields);
    rows.NewRow();
    PutIndexRow(rows, *index, fields, constraints);
    rows.PutBool(kIdxIndexByWords, false);
    rows.PutBool(kIdxForceIndexed, false);
    rows.AddRow();
  }
  PutFullTextIndexRows(rows, *table);
}

}  // namespace tqr::zsql
