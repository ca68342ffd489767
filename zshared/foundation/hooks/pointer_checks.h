// Whether a raw pointer handed in from outside still designates a live schema
// object of an open database. The checks compare addresses only and never
// call the object under test; they take no lock of their own, so a caller
// that needs the answer to stay true holds the global engine lock across the
// check and the use.
#pragma once

namespace tqr {

class I_Database;
class I_Type;
class I_Table;
class I_Link;
class I_KeyValue;
class I_IndexStyle;

bool IsValidDbPointer(const I_Database* db);
bool IsValidTypePointer(const I_Type* type);
bool IsValidTablePointer(const I_Table* table);
bool IsValidLinkPointer(const I_Link* link);
bool IsValidKeyValuePointer(const I_KeyValue* keyValue);
bool IsValidIndexStylePointer(const I_IndexStyle* indexStyle);

}  // namespace tqr
