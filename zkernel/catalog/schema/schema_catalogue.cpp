#include "zkernel/catalog/schema/schema_catalogue.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {
namespace {

// The order is the stored format: a row's number is how callers name it and
// a new database's "sysItemDescription" holds row r at RecID r + 1.
constexpr std::array<CatalogueRow, kCatalogueRowCount> kRows = {{
    {-1, "Database", 0, 0},
    {-2, "Table", 0, 0},
    {-3, "BaseObject", 0, 0},
    {-4, "Field", 0, 0},
    {-5, "Link", 0, 0},
    {-6, "LinkBranch", 0, 0},
    {-7, "Type", 0, 0},
    {-8, "User", 0, 0},
    {-9, "Group", 0, 0},
    {-10, "Procedure", 0, 0},
    {-11, "EnumItem", 0, 0},
    {-12, "Index", 0, 0},
    {-13, "Constraint", 0, 0},
    {-14, "Role", 0, 0},
    {-15, "Trigger", 0, 0},
    {-16, "View", 0, 0},
    {-17, "IndexStyle", 0, 0},
    {-18, "Property", 0, 0},
    {-19, "CompoundIndex", 0, 0},
    {-20, "Sequence", 0, 0},
    {-21, "KeyValue", 0, 0},
    {-22, "UDF_Aggr", 0, 0},
    {-100, "TimeOut", kTypeULong, 1},
    {-101, "Timer", kTypeLLong, 1},
    {-102, "DateFormat", kTypeString, 1},
    {-103, "DateSep", kTypeString, 1},
    {-104, "TimeSep", kTypeString, 1},
    {-105, "DateCentury1", kTypeLong, 1},
    {-106, "DateCentury2", kTypeLong, 1},
    {-107, "DateBound", kTypeLong, 1},
    {-108, "DscExtension", kTypeVarChar, 1},
    {-109, "DatExtension", kTypeVarChar, 1},
    {-110, "BlbExtension", kTypeVarChar, 1},
    {-111, "IndExtension", kTypeVarChar, 1},
    {-112, "MacCreator", kTypeVarChar, 1},
    {-113, "MacDscType", kTypeVarChar, 1},
    {-114, "MacDatType", kTypeVarChar, 1},
    {-115, "MacBlbType", kTypeVarChar, 1},
    {-116, "MacIndType", kTypeVarChar, 1},
    {-117, "IsEncrypted", kTypeBoolean, 1},
    {-118, "EncryptedExample", kTypeVarChar, 1},
    {-119, "IsStructureEncrypted", kTypeBoolean, 1},
    {-120, "EncStructExample", kTypeVarChar, 1},
    {-121, "LocaleName", kTypeString, 1},
    {-122, "StorageEncoding", kTypeString, 1},
    {-123, "IOEncoding", kTypeString, 1},
    {-124, "IdentsCaseSensitive", kTypeBoolean, 1},
    {-130, "FRENCH_COLLATION", kTypeLong, 1},
    {-131, "ALTERNATE_HANDLING", kTypeLong, 1},
    {-132, "CASE_FIRST", kTypeLong, 1},
    {-133, "CASE_LEVEL", kTypeLong, 1},
    {-134, "NORMALIZATION_MODE", kTypeLong, 1},
    {-135, "STRENGTH", kTypeLong, 1},
    {-136, "HIRAGANA", kTypeLong, 1},
    {-137, "NUMERIC_COLLATION", kTypeLong, 1},
    {-138, "DbID", kTypeString, 1},
    {-139, "DbSchemaChangesCounter", kTypeLLong, 1},
    {-140, "DbKeyDelimiter", kTypeLLong, 1},
    {-200, "Name", kTypeVarChar, 2},
    {-201, "TableID", kTypeLong, 2},
    {-202, "TableStructure", kTypeLong, 2},
    {-203, "IsEncrypted", kTypeBoolean, 2},
    {-204, "EncryptedExample", kTypeVarChar, 2},
    {-205, "LastAutoID", kTypeULong, 2},
    {-206, "TableKind", kTypeULong, 2},
    {-251, "Parent", kTypeVarChar, 3},
    {-252, "InheritanceType", kTypeShort, 3},
    {-253, "Abstract", kTypeBoolean, 3},
    {-301, "Name", kTypeVarChar, 4},
    {-302, "Type", kTypeByte, 4},
    {-303, "FieldID", kTypeLong, 4},
    {-304, "Field_Index", kTypeLong, 4},
    {-305, "IndexStyleID", kTypeULong, 4},
    {-306, "Nullable", kTypeBoolean, 4},
    {-307, "Indexed", kTypeBoolean, 4},
    {-308, "Unique", kTypeBoolean, 4},
    {-309, "CaseInsensetive", kTypeBoolean, 4},
    {-310, "ByWords", kTypeBoolean, 4},
    {-311, "Compressed", kTypeBoolean, 4},
    {-312, "AutoInc", kTypeBoolean, 4},
    {-313, "IsMethod", kTypeBoolean, 4},
    {-314, "MaxLength", kTypeULong, 4},
    {-315, "Segment", kTypeULong, 4},
    {-316, "Encoding", kTypeVarChar, 4},
    {-317, "MethodText", kTypeText, 4},
    {-318, "Compression", kTypeUShort, 4},
    {-319, "Quality", kTypeUShort, 4},
    {-320, "MinValue", kTypeVarChar, 4},
    {-321, "MaxValue", kTypeVarChar, 4},
    {-322, "DefaultValue", kTypeVarChar, 4},
    {-323, "Constrain", kTypeVarChar, 4},
    {-324, "IsEncrypted", kTypeBoolean, 4},
    {-325, "EncryptedExample", kTypeVarChar, 4},
    {-326, "Precision", kTypeULong, 4},
    {-327, "Scale", kTypeULong, 4},
    {-328, "TypeID", kTypeLong, 4},
    {-329, "IndexName", kTypeVarChar, 4},
    {-330, "DefaultExpr", kTypeText, 4},
    {-331, "IndexHashed", kTypeBoolean, 4},
    {-332, "ItemType", kTypeULong, 4},
    {-333, "ItemCount", kTypeULong, 4},
    {-400, "Name", kTypeVarChar, 5},
    {-401, "LinkID", kTypeLong, 5},
    {-402, "LinkType", kTypeLong, 5},
    {-403, "LeftField", kTypeLong, 5},
    {-404, "RightField", kTypeLong, 5},
    {-405, "LeftTable", kTypeLong, 5},
    {-406, "RightTable", kTypeLong, 5},
    {-407, "LeftType", kTypeLong, 5},
    {-408, "RightType", kTypeLong, 5},
    {-409, "StorageType", kTypeLong, 5},
    {-410, "LinkOwner", kTypeLong, 5},
    {-411, "DeletionControl", kTypeLong, 5},
    {-412, "UpdateControl", kTypeLong, 5},
    {-413, "Link_StorageKind", kTypeLong, 5},
    {-500, "Name", kTypeVarChar, 6},
    {-501, "ID", kTypeLong, 6},
    {-502, "RelType", kTypeLong, 6},
    {-503, "DeletionControl", kTypeLong, 6},
    {-504, "UpdateControl", kTypeLong, 6},
    {-600, "ID", kTypeLong, 7},
    {-601, "Name", kTypeVarChar, 7},
    {-602, "Category", kTypeUShort, 7},
    {-603, "Instantiable", kTypeBoolean, 7},
    {-604, "Final", kTypeBoolean, 7},
    {-605, "DefaultValue", kTypeVarChar, 7},
    {-606, "BaseType_ID", kTypeLong, 7},
    {-607, "TypeEnumMaxIdentCount", kTypeLong, 7},
    {-608, "TypeEnumIdents", kTypeVarChar, 7},
    {-700, "Name", kTypeVarChar, 8},
    {-701, "UserID", kTypeLong, 8},
    {-702, "Password", kTypeVarChar, 8},
    {-800, "Name", kTypeVarChar, 9},
    {-801, "GroupID", kTypeLong, 9},
    {-900, "Name", kTypeVarChar, 10},
    {-901, "ProcID", kTypeLong, 10},
    {-902, "ProcText", kTypeText, 10},
    {-903, "ProcLanguage", kTypeVarChar, 10},
    {-904, "ProcUDF", kTypeBoolean, 10},
    {-905, "ProcUDFResultLength", kTypeULong, 10},
    {-906, "ProcDeterministicLevel", kTypeULong, 10},
    {-1000, "EnumItemValue", kTypeVarChar, 11},
    {-1001, "EnumItemIndex", kTypeVarChar, 11},
    {-1100, "Index_ID", kTypeULong, 12},
    {-1101, "Name", kTypeVarChar, 12},
    {-1102, "CatalogPageCount", kTypeULong, 12},
    {-1103, "BaseValue", kTypeVarChar, 12},
    {-1200, "Name", kTypeVarChar, 13},
    {-1201, "Kind", kTypeLong, 13},
    {-1202, "Level", kTypeLong, 13},
    {-1203, "ConstrExpression", kTypeVarChar, 13},
    {-1204, "ConstrFieldID", kTypeLong, 13},
    {-1301, "ID", kTypeULong, 17},
    {-1302, "Name", kTypeVarChar, 17},
    {-1303, "IgnoreLength", kTypeULong, 17},
    {-1304, "IgnoreWords", kTypeText, 17},
    {-1601, "ID", kTypeULong, 16},
    {-1602, "Name", kTypeVarChar, 16},
    {-1603, "ViewText", kTypeText, 16},
    {-1501, "ID", kTypeULong, 15},
    {-1502, "IsEnable", kTypeBoolean, 15},
    {-1503, "IsForEachRow", kTypeBoolean, 15},
    {-1504, "Name", kTypeVarChar, 15},
    {-1505, "TriggeredTime", kTypeULong, 15},
    {-1506, "TriggeredEvents", kTypeULong, 15},
    {-1507, "TriggeringObjectType", kTypeULong, 15},
    {-1508, "TriggeringObject", kTypeULong, 15},
    {-1509, "TriggerText", kTypeText, 15},
    {-1801, "Name", kTypeVarChar, 18},
    {-1802, "Type", kTypeByte, 18},
    {-1803, "Value", kTypeVarChar, 18},
    {-1901, "CompoundIndexID", kTypeULong, 19},
    {-1902, "CompoundIndexName", kTypeVarChar, 19},
    {-1903, "CompoundIndexUnique", kTypeBoolean, 19},
    {-1904, "CompoundIndexItems", kTypeVarChar, 19},
    {-2001, "SequenceID", kTypeULong, 20},
    {-2002, "SequenceName", kTypeVarChar, 20},
    {-2003, "SequenceValue", kTypeLLong, 20},
    {-2004, "SequenceMinValue", kTypeLLong, 20},
    {-2005, "SequenceMaxValue", kTypeLLong, 20},
    {-2006, "SequenceStartValue", kTypeLLong, 20},
    {-2007, "SequenceIncrementValue", kTypeLLong, 20},
    {-2008, "SequenceCycled", kTypeBoolean, 20},
    {-2009, "SequenceAutoDropped", kTypeBoolean, 20},
    {-2101, "KeyValueID", kTypeULong, 21},
    {-2102, "KeyValueName", kTypeVarChar, 21},
    {-2103, "KeyValueKind", kTypeULong, 21},
    {-2104, "KeyValueKeyStructure", kTypeVarChar, 21},
    {-2105, "KeyValueCompressed", kTypeBoolean, 21},
    {-2201, "UDF_AggrID", kTypeLong, 22},
    {-2202, "UDF_AggrName", kTypeVarChar, 22},
    {-2203, "UDF_AggrText", kTypeVarChar, 22},
    {-2204, "UDF_AggrSFUNC", kTypeVarChar, 22},
    {-2205, "UDF_AggrSTYPE", kTypeVarChar, 22},
    {-2206, "UDF_AggrINITCOND", kTypeVarChar, 22},
    {-2207, "UDF_AggrRTYPE", kTypeVarChar, 22},
    {-2208, "UDF_AggrFINALFUNC", kTypeVarChar, 22},
    {-2209, "UDF_AggrArgumentsDesc", kTypeVarChar, 22},
    {-2210, "UDF_AggrExpectedArgCountMin", kTypeUShort, 22},
    {-2211, "UDF_AggrExpectedArgCountMax", kTypeUShort, 22},
    {-2212, "UDF_AggrFuncDesc", kTypeVarChar, 22},
}};

}  // namespace

std::span<CatalogueRow const> SchemaCatalogue() {
  return kRows;
}

CatalogueRow const& CatalogueRowAt(uint32_t row) {
  if (row >= kRows.size()) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "catalogue row out of range");
  return kRows[row];
}

std::optional<uint32_t> CatalogueRowOfId(int32_t id) {
  for (uint32_t row = 0; row < kRows.size(); ++row)
    if (kRows[row].id == id) return row;
  return std::nullopt;
}

std::optional<uint32_t> CatalogueRowOfName(ESchemaKind kind, std::u16string_view name) {
  // Each kind's attribute rows with their names, listed once: every
  // attribute that a new column or table writes by name is looked for here,
  // and measuring each name again cost more than comparing it.
  struct NamedRow {
    uint32_t row;
    std::string_view name;
  };
  static std::array<std::vector<NamedRow>, kSchemaKindCount> const kRowsOfKind = [] {
    std::array<std::vector<NamedRow>, kSchemaKindCount> rows;
    for (uint32_t row = kSchemaKindCount; row < kRows.size(); ++row)
      if (uint32_t const parent = kRows[row].parent; parent >= 1 && parent <= kSchemaKindCount)
        rows[parent - 1].push_back({row, kRows[row].name});
    return rows;
  }();
  if (KindRow(kind) >= kSchemaKindCount) return std::nullopt;
  for (NamedRow const& named : kRowsOfKind[KindRow(kind)])
    if (named.name.size() == name.size() && std::equal(named.name.begin(), named.name.end(), name.begin()))
      return named.row;
  return std::nullopt;
}

std::optional<uint32_t> IdAttributeRow(ESchemaKind kind) {
  int32_t id = 0;
  switch (kind) {
    case ESchemaKind::kTable:
      id = -201;
      break;
    case ESchemaKind::kField:
      id = -303;
      break;
    case ESchemaKind::kLink:
      id = -401;
      break;
    case ESchemaKind::kType:
      id = -600;
      break;
    case ESchemaKind::kProcedure:
      id = -901;
      break;
    case ESchemaKind::kIndex:
      id = -1100;
      break;
    case ESchemaKind::kIndexStyle:
      id = -1301;
      break;
    case ESchemaKind::kView:
      id = -1601;
      break;
    case ESchemaKind::kTrigger:
      id = -1501;
      break;
    case ESchemaKind::kCompoundIndex:
      id = -1901;
      break;
    case ESchemaKind::kSequence:
      id = -2001;
      break;
    case ESchemaKind::kKeyValue:
      id = -2101;
      break;
    case ESchemaKind::kUDF_Aggr:
      id = -2201;
      break;
    default:
      return std::nullopt;
  }
  return CatalogueRowOfId(id);
}

uint32_t CatalogueRowOfAttribute(int32_t id) {
  std::optional<uint32_t> row = CatalogueRowOfId(id);
  if (!row) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "no such schema attribute");
  return *row;
}

}  // namespace tqr
