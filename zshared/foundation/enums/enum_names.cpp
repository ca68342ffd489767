// Tables of the enumeration texts and the two generic lookups over them.
#include "zshared/foundation/enums/enum_names.h"

#include <strings.h>

#include <span>

namespace tqr {
namespace {

struct NameRow {
  int32_t value;
  const char* text;
};

const char* ToText(std::span<const NameRow> rows, int32_t value) {
  for (const NameRow& row : rows)
    if (row.value == value) return row.text;
  return nullptr;
}

int32_t FromText(std::span<const NameRow> rows, const char* text, int32_t fallback) {
  if (text == nullptr) return fallback;
  for (const NameRow& row : rows)
    if (strcasecmp(row.text, text) == 0) return row.value;
  return fallback;
}

constexpr NameRow kTypeCategories[] = {
    {0, "vcUnknownType"}, {1, "vcIntegerType"},     {2, "vcUIntegerType"},   {3, "vcRealType"},
    {4, "vcStringType"},  {5, "vcDateType"},        {6, "vcTimeType"},       {7, "vcDateTimeType"},
    {8, "vcBinaryType"},  {9, "vcScalarType"},      {10, "vcCompositeType"}, {11, "vcEnumeratedType"},
    {12, "vcMoneyType"},  {13, "vcCollectionType"},
};

constexpr NameRow kDatabaseModes[] = {
    {1, "kDscDatBlbInd"},  {2, "kDsc_DatBlbInd"},  {3, "kDsc_DatBlb_Ind"}, {4, "kDsc_Dat_Blb_Ind"},
    {5, "kDscDatBlb_Ind"}, {6, "kDscDat_Blb_Ind"}, {7, "kDscDatInd_Blb"},  {8, "kDsc_DatInd_Blb"},
};

constexpr NameRow kStorageTypes[] = {
    {0, "kStorage_Default"},
    {1, "kStorage_Disk"},
    {2, "kStorage_RAM"},
};

constexpr NameRow kDateFormats[] = {
    {0, "kMDY"}, {1, "kDMY"}, {2, "kYMD"}, {3, "kMYD"}, {4, "kDYM"}, {5, "kYDM"},
};

constexpr NameRow kColAttribValues[] = {
    {-1, "kDefault"},   {0, "kPrimary"},       {1, "kSecondary"},   {2, "kTertiary"},
    {3, "kQuaternary"}, {15, "kIdentical"},    {16, "kOff"},        {17, "kOn"},
    {20, "kShifted"},   {21, "kNonIgnorable"}, {24, "kLowerFirst"}, {25, "kUpperFirst"},
};

constexpr NameRow kTableKinds[] = {
    {0, "kTblPermanent"},
    {1, "kTblTemporary"},
    {2, "kTblSystem"},
    {3, "kTblResultTable"},
};

constexpr NameRow kLinkTypes[] = {{0, "Many"}, {1, "One"}};

constexpr NameRow kOnUpdates[] = {
    {1, "SetNull"},
    {2, "Cascade"},
    {3, "Restrict"},
    {4, "Default"},
};

constexpr NameRow kLinkKinds[] = {
    {0, "ObjectPtr"}, {1, "ObjectsPtr"},    {2, "BinaryLink"},
    {3, "RdbLink"},   {4, "PredicateLink"}, {5, "BinaryWithOrderLink"},
};

constexpr NameRow kClientKinds[] = {
    {0, "Unknown"}, {1, "Zarquine"}, {2, "Fake"}, {3, "REST"}, {4, "zSqlite"}, {5, "zDuckDB"},
};

constexpr NameRow kObjectKinds[] = {{0, "ZDB"}, {1, "ZSP"}, {2, "SQLITE"}, {3, "DUCKDB"}};

constexpr NameRow kSPLanguages[] = {
    {0, "SQL"}, {1, "zarquine_python"}, {2, "zarquine_JS"}, {3, "extension"}, {4, "builtin"},
};

}  // namespace

const char* TypeCategory2String(TYPE_CATEGORY value) {
  return ToText(kTypeCategories, value);
}
TYPE_CATEGORY String2TypeCategory(const char* text) {
  return static_cast<TYPE_CATEGORY>(FromText(kTypeCategories, text, vcUnknownType));
}

const char* DatabaseMode2String(DbMode value) {
  return ToText(kDatabaseModes, value);
}
DbMode String2DatabaseMode(const char* text) {
  return static_cast<DbMode>(FromText(kDatabaseModes, text, -1));
}

const char* Bool2String(bool value) {
  return value ? "true" : "false";
}

const char* StorageType2String(EStorageType value) {
  return ToText(kStorageTypes, value);
}
EStorageType String2StorageType(const char* text) {
  return static_cast<EStorageType>(FromText(kStorageTypes, text, kStorage_Default));
}

const char* DateFormat2String(EDateFormat value) {
  return ToText(kDateFormats, value);
}
EDateFormat String2DateFormat(const char* text) {
  return static_cast<EDateFormat>(FromText(kDateFormats, text, -1));
}

const char* ColAttribValue2String(UColAttributeValue value) {
  return ToText(kColAttribValues, value);
}
UColAttributeValue String2ColAttribValue(const char* text) {
  return static_cast<UColAttributeValue>(FromText(kColAttribValues, text, kColAttr_Default));
}

const char* TableKind2String(ETableKind value) {
  return ToText(kTableKinds, value);
}

const char* LinkType2String(uint16_t value) {
  return ToText(kLinkTypes, value);
}

const char* OnUpdate2String(EOnUpdate value) {
  return ToText(kOnUpdates, value);
}

const char* LinkKind2String(ELinkKind value) {
  return ToText(kLinkKinds, value);
}

const char* GetClientInfoKindAsString(EZClientHandlerKind value) {
  return ToText(kClientKinds, value);
}

const char* GetZObjectKindAsString(int32_t value) {
  return ToText(kObjectKinds, value);
}

const char* SP_Language2String(SP_Language value) {
  return ToText(kSPLanguages, value);
}
SP_Language String2SP_Language(const char* text) {
  return static_cast<SP_Language>(FromText(kSPLanguages, text, kSP_SQL));
}

}  // namespace tqr
