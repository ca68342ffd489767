// A long text bound to an INSERT goes into its Text field without a second
// copy: the field borrows the statement's buffer while its record is stored,
// and gives it back after, to read the text again from the record's chain
// when it is next asked for it. The statement keeps its bound text for a
// rerun, and the field keeps no copy once the row is in.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/core/i_value.h"

namespace tqr {
class TextBlobField;
class Value_string;
}  // namespace tqr

namespace tqr::zsql {

class BoundTextLoan {
 public:
  // Texts shorter than this many units are copied: a swap saves them little.
  static constexpr uint32_t kLentUnits = 1U << 16;

  BoundTextLoan() = default;
  BoundTextLoan(BoundTextLoan const&) = delete;
  BoundTextLoan& operator=(BoundTextLoan const&) = delete;
  // A loan still out when the row failed goes back; the field is left with
  // the value it had before.
  ~BoundTextLoan() { Return(false); }

  // Whether a field's value for a row may take a lent text at all: asked
  // first, for every column of every row, where a comparison of classes
  // across libraries would compare their names.
  static bool MayTake(I_Value const& target) { return target.get_Type() == kTypeText; }
  // Takes note of `node` to lend to `field`, whose value for the row is
  // `target`, when it is a long UTF-16 bind that no other column of the row
  // takes; false, nothing noted, when the caller must evaluate it.
  bool Note(I_Field& field, I_Value& target, I_ENode* node);
  // The fields take the noted texts.
  void Lend();
  // The statement takes its texts back; with `stored`, the fields read
  // theirs from their records' chains at their next use.
  void Return(bool stored);

 private:
  struct Loan {
    TextBlobField* field;
    Value_string* target;
    Value_string* bound;
  };
  std::vector<Loan> mLoans;
  bool mLent = false;
};

}  // namespace tqr::zsql
