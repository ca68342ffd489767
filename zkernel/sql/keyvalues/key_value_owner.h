// The owner a key-value statement names: the database itself, a table (OF
// TABLE t, FOR TABLE t) or a binary link (OF LINK l, FOR LINK l). The
// statements find, make and drop stores through it, and form the keys of a
// store from the texts the statement gives.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {
class I_DatabaseEx;
}

namespace tqr::zsql {

class SqlEnvironment;

struct KeyValueOwner {
  enum Kind { kDatabase, kTable, kLink };
  Kind mKind = kDatabase;
  String mName;

  // The store of the name, or null. A table or link the owner names that
  // does not exist is xTableError ERR_TABLE_NOT_FOUND / xLinkError
  // ERR_LINK_NOT_FOUND.
  smart_ptr<I_KeyValueEx> Find(SqlEnvironment& environment, String const& store) const;
  // The same; no store is xKeyValueError ERR_KEYVALUE_NOT_FOUND.
  smart_ptr<I_KeyValueEx> Get(SqlEnvironment& environment, String const& store) const;
  // The same for a change of its pairs: a read-only database is xDBError
  // ERR_DB_READ_ONLY, as a change of a table's records is.
  smart_ptr<I_KeyValueEx> GetForChange(SqlEnvironment& environment, String const& store) const;
  void Create(SqlEnvironment& environment, String const& store, uint64_t attributes,
              smart_ptr<KeyStructure> const& key) const;
  // What Create would refuse without looking at the stores: a read-only
  // database for a stored store, a system or (for a link) not binary owner,
  // a temporary store for a stored owner and the reverse, an empty key.
  void CheckCreate(SqlEnvironment& environment, uint64_t attributes,
                   smart_ptr<KeyStructure> const& key) const;
  void Drop(SqlEnvironment& environment, smart_ptr<I_KeyValueEx> const& store) const;
  // What drops the owner's store of the name, as it is now, when called
  // later: nothing if the owner holds another store of the name by then.
  std::function<void()> LaterDrop(SqlEnvironment& environment, String const& store) const;
  // "table" or "link" and the name, for the texts of the nodes.
  String Describe() const;
};

I_DatabaseEx& KeyValueDatabase(SqlEnvironment& environment);

// The pieces of a key text between the database's key delimiters, each
// trimmed; an empty text has none.
std::vector<String> SplitKeyText(String const& text, char16_t delimiter);

// The compound key of the store for the text; a NULL text or a count of
// pieces other than the key's parts is xKeyValueError ERR_KEYVALUE_BAD_KEY.
smart_ptr<I_Value> MakeCompoundKey(I_KeyValueEx& store, String const& text, bool isNull, char16_t delimiter);
// The same answering null instead of throwing.
smart_ptr<I_Value> TryCompoundKey(I_KeyValueEx& store, String const& text, bool isNull, char16_t delimiter);

// Whether the store's keys have parts.
bool HasCompoundKeys(I_KeyValueEx& store);

// Refuses a regular expression that does not compile (xKeyValueError
// ERR_KEYVALUE_BAD_KEY with the store, the pattern and ICU's reason).
void CheckKeyPattern(I_KeyValueEx& store, String const& pattern);

}  // namespace tqr::zsql
