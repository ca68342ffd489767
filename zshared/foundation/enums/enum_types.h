// Shared enumerations of the schema, storage, collation and server kinds whose
// values are written and read as text (see enum_names.h). Values are fixed:
// they appear in dumps, properties and on the wire.
#pragma once

#include <cstdint>

namespace tqr {

// Category of a schema type.
enum TYPE_CATEGORY : int32_t {
  vcUnknownType = 0,
  vcIntegerType = 1,
  vcUIntegerType = 2,
  vcRealType = 3,
  vcStringType = 4,
  vcDateType = 5,
  vcTimeType = 6,
  vcDateTimeType = 7,
  vcBinaryType = 8,
  vcScalarType = 9,
  vcCompositeType = 10,
  vcEnumeratedType = 11,
  vcMoneyType = 12,
  vcCollectionType = 13
};

// How a native database groups its description, data, BLOB and index parts
// into files; an underscore in the name starts the next file.
enum DbMode : int32_t {
  kDscDatBlbInd = 1,
  kDsc_DatBlbInd = 2,
  kDsc_DatBlb_Ind = 3,
  kDsc_Dat_Blb_Ind = 4,
  kDscDatBlb_Ind = 5,
  kDscDat_Blb_Ind = 6,
  kDscDatInd_Blb = 7,
  kDsc_DatInd_Blb = 8
};

enum EStorageType : int32_t { kStorage_Default = 0, kStorage_Disk = 1, kStorage_RAM = 2 };

enum ETableKind : int32_t { kTblPermanent = 0, kTblTemporary = 1, kTblSystem = 2, kTblResultTable = 3 };

// Collation attribute values; the numbers are those of the Unicode library's
// collation attribute values, so they pass through unchanged.
enum UColAttributeValue : int32_t {
  kColAttr_Default = -1,
  kColAttr_Primary = 0,
  kColAttr_Secondary = 1,
  kColAttr_Tertiary = 2,
  kColAttr_Quaternary = 3,
  kColAttr_Identical = 15,
  kColAttr_Off = 16,
  kColAttr_On = 17,
  kColAttr_Shifted = 20,
  kColAttr_NonIgnorable = 21,
  kColAttr_LowerFirst = 24,
  kColAttr_UpperFirst = 25
};

// What a link does to the records that point at a deleted record.
enum EOnDeletion : int32_t {
  kOnDelete_SetNull = 1,
  kOnDelete_Cascade = 2,
  kOnDelete_Restrict = 3,
  kOnDelete_Default = 4
};

enum EOnUpdate : int32_t {
  kOnUpdate_SetNull = 1,
  kOnUpdate_Cascade = 2,
  kOnUpdate_Restrict = 3,
  kOnUpdate_Default = 4
};

// Kind of index a field gets; only the hash kind changes how it is built.
enum EIndexType : int32_t { kIndex_Default = 0, kIndex_BTree = 1, kIndex_Hash = 2 };

// Where a link's pairs live: 0 with permanent tables, 1 marks a system link.
enum ELinkStorageKind : uint32_t { kLinkStorage_Permanent = 0, kLinkStorage_System = 1 };

enum ELinkKind : int32_t {
  kLink_ObjectPtr = 0,
  kLink_ObjectsPtr = 1,
  kLink_BinaryLink = 2,
  kLink_RdbLink = 3,
  kLink_PredicateLink = 4,
  kLink_BinaryWithOrderLink = 5
};

// Kind of handler behind a server connection.
enum EZClientHandlerKind : int32_t {
  kClient_Unknown = 0,
  kClient_Zarquine = 1,
  kClient_Fake = 2,
  kClient_REST = 3,
  kClient_Sqlite = 4,
  kClient_DuckDB = 5
};

// Language of a stored procedure or function.
enum SP_Language : int32_t { kSP_SQL = 0, kSP_Python = 1, kSP_JS = 2, kSP_Extension = 3, kSP_Builtin = 4 };

}  // namespace tqr
