// A field's or a table's new name in the SQL texts kept for the expressions
// that read the field or qualify fields by the table's name: the check
// constraints of the table and the formulas of its calculated fields.
// Those texts are what the schema stores and what compiles again when the
// database opens, so a text still naming the old name would no longer compile
// there, and its constraint or formula would be lost. Each such text is
// rewritten so that the identifiers that named the field name it anew, and is
// kept only when the new text, compiled with the field under its new name,
// reads exactly the objects the old one read; otherwise the rename is refused
// with xFieldError ERR_FIELD_IN_USE (xTableError ERR_TABLE_IN_USE for a
// table), naming the text's owner, before anything changes. A rename can also give a formula not compiled yet
// the field its text names by the new name; when that formula would then read itself, the rename is refused
// with xMethodError ERR_METHOD_BAD_EXPRESSION.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Field;
class I_Goods;
class I_TableEx;
class Constraint_Check_Imp;
class Method_SQL;

// Which identifiers a rewrite touches: every one; all but qualifiers (those
// followed by ".", which name tables and links far more often than fields);
// only plain ones, neither qualifying nor qualified (those following a "."
// may be columns of another table reached through a link); or only the
// qualifiers of a field, followed by "." and a name (a table's name).
enum class RenameScope : uint8_t { kEvery, kNotQualifier, kPlain, kQualifier };

// `text` with each identifier naming `from` written as `to`. An identifier
// names `from` when its words (inside the quotes for a quoted one) equal it,
// case-sensitively when `caseSensitive`; one followed by "(" names a function
// and is kept. The new name keeps the quotes of the identifier it replaces
// (the other quote character when it holds that one); an unquoted identifier
// is quoted when `to` is not a plain word. Nullopt when no identifier in scope
// names `from`, when `to` holds both quote characters, or when the text does
// not scan.
std::optional<String> RenameIdentifierInSql(String const& text, String const& from, String const& to,
                                            bool caseSensitive, RenameScope scope);

class FieldRenameInTexts {
 public:
  // Before the rename: the checks and formulas of `table` whose compiled
  // text reads `field` and names it by an identifier (names compared by the
  // database's rule, `caseSensitive`).
  FieldRenameInTexts(I_TableEx& table, I_Field& field, bool caseSensitive);
  // Before a rename of `table` itself: its checks and formulas that qualify
  // a field by the table's name.
  FieldRenameInTexts(I_TableEx& table, bool caseSensitive);
  ~FieldRenameInTexts();
  FieldRenameInTexts(FieldRenameInTexts const&) = delete;
  FieldRenameInTexts& operator=(FieldRenameInTexts const&) = delete;

  // With the field (or the table) already answering to `newName`: the new
  // texts, each checked, and the formulas of the table checked for rings.
  // Throws, having stored nothing, when a text cannot be rewritten exactly or
  // a formula would read itself.
  void Prepare(String const& oldName, String const& newName);
  // Each check and formula takes its new text, stored as its definition.
  // A store that fails stops the walk and the error goes on; the texts
  // stored so far stay until `Restore`.
  void Commit();
  // After a `Commit` that failed, with the field (or the table) answering to
  // its old name again: every check and formula that `Commit` reached takes
  // its old text back, in memory and in the schema. The failure that stopped
  // the rename is the one the caller reports: a store that fails again here
  // does not replace it, and the walk goes on so that every text in memory
  // is the old one.
  void Restore();

 private:
  // What a compiled text reads: the schema objects its binding used and, in
  // table order, whether it reads each field of the table.
  struct Reads {
    std::vector<I_Goods*> mGoods;
    std::vector<bool> mFields;
    bool operator==(Reads const&) const = default;
  };
  struct Dependent {
    Constraint_Check_Imp* mCheck = nullptr;
    Method_SQL* mFormula = nullptr;
    // Keeps the check or the formula alive while the rename runs.
    smart_ptr<I_Unknown> mHolder;
    String mOwner;
    String mText;
    Reads mReads;
    String mNewText;
  };

  std::optional<Reads> ReadsOf(String const& text) const;
  void Collect(String const& name, RenameScope scope, size_t fieldPosition);

  I_TableEx& mTable;
  bool mCaseSensitive;
  // A rename of the table: only qualifiers change.
  bool mOfTable = false;
  std::vector<Dependent> mDependents;
  // How many dependents `Commit` began to store, the failing one included.
  size_t mReached = 0;
};

}  // namespace tqr
