// Text forms of the shared enumerations. Value-to-text functions return a
// constant, process-lifetime text, or null for a value outside their table.
// Text-to-value functions compare without regard to ASCII letter case and
// return a fixed fallback for null or unmatched text (stated per function).
#pragma once

#include <cstdint>

#include "zshared/foundation/enums/dt_format.h"
#include "zshared/foundation/enums/enum_types.h"

namespace tqr {

const char* TypeCategory2String(TYPE_CATEGORY value);
TYPE_CATEGORY String2TypeCategory(const char* text);  // fallback vcUnknownType

const char* DatabaseMode2String(DbMode value);
DbMode String2DatabaseMode(const char* text);  // fallback -1

const char* Bool2String(bool value);

const char* StorageType2String(EStorageType value);
EStorageType String2StorageType(const char* text);  // fallback kStorage_Default

const char* DateFormat2String(EDateFormat value);
EDateFormat String2DateFormat(const char* text);  // fallback -1

const char* ColAttribValue2String(UColAttributeValue value);
UColAttributeValue String2ColAttribValue(const char* text);  // fallback kColAttr_Default

const char* TableKind2String(ETableKind value);

// Kind of one side of a link: 0 "Many", 1 "One".
const char* LinkType2String(uint16_t value);

const char* OnUpdate2String(EOnUpdate value);

const char* LinkKind2String(ELinkKind value);

const char* GetClientInfoKindAsString(EZClientHandlerKind value);

// Kind of a registered object: 0 native database, 1 project, 2 SQLite, 3 DuckDB.
const char* GetZObjectKindAsString(int32_t value);

const char* SP_Language2String(SP_Language value);
SP_Language String2SP_Language(const char* text);  // fallback kSP_SQL

}  // namespace tqr
