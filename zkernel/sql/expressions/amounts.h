// MONEY results passed from node to node as their count of ten-thousandths.
// A double holds 15 or 16 digits: an amount of more than 2^53
// ten-thousandths (about 9.0e11) read through one loses its last ones, so a
// node that keeps the count gives it exactly, and a reader of a MONEY result
// asks for it through AmountOf. A product or quotient with a real still
// goes through a double.
#pragma once

#include <cstdint>
#include <string_view>

#include "zkernel/faces/nodes/i_enode.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

// A node whose MONEY result it holds or computes as ten-thousandths.
class AmountNode {
 public:
  // The result for the record; sets the node's is-NULL flag, as its other
  // getters do, and gives 0 for NULL. Asked only of a MONEY result.
  virtual int64_t get_Amount(uint32_t record) = 0;
  // Whether a DOUBLE result stands for a decimal literal, whose amount
  // get_Amount then gives from its digits (a negated literal).
  virtual bool get_IsDecimal() const { return false; }
  // Whether the node negates a decimal literal of any number of decimals
  // (IsDecimalLiteral), whose amount is its digits' with the sign turned,
  // where its double could be a neighbour or lie beyond the lowest amount.
  virtual bool get_NegatesDecimalLiteral() const { return false; }

 protected:
  ~AmountNode() = default;
};

// The node's result for the record as ten-thousandths, its is-NULL flag set:
// a MONEY result exactly where the node keeps its count, a whole number or
// a decimal literal exactly, anything else through its double, rounded as
// a money value rounds it. A number beyond the amounts' range fails with
// zsql::xDataSQLError ERR_NUMERIC_VALUE_OUT_OF_RANGE.
int64_t AmountOf(I_ENode& node, uint32_t record);

// AmountOf a node that ReadsAsAmount, in 128 bits: a whole number beyond
// the amounts' range is the count it would be, so that it still compares.
__int128 WideAmountOf(I_ENode& node, uint32_t record);

// Whether the text is a plain decimal of at most four decimals and no
// exponent (blanks and a sign around its digits), as a decimal literal that
// reads as an amount is, within the amounts' range; its amount then.
bool AmountOfPlainText(std::u16string_view text, int64_t& amount);

// Whether the node reads as an amount beside a MONEY: it ReadsAsAmount, or
// it is a text, which does for each value that is a plain decimal.
bool ReadsAsAmountOrText(I_ENode const& node);

// WideAmountOf a node that ReadsAsAmountOrText. A text that is no plain
// decimal (AmountOfPlainText) gives 0 and clears `exact`: it compares as the
// real it reads as, as it did before amounts were exact.
__int128 WideAmountOrTextOf(I_ENode& node, uint32_t record, bool& exact);

// The double of a count of ten-thousandths, as a money value gives it.
double RealOfWideAmount(__int128 amount);

// AmountOf the node's negation: a decimal literal is read with its sign
// turned, so that the lowest amount, whose magnitude is none, is one too.
int64_t NegatedAmountOf(I_ENode& node, uint32_t record);

// The same for a double.
int64_t AmountOfDouble(double number);

// Whether the node is a literal written with a point or an exponent, whose
// amount AmountOf reads from its digits.
bool IsDecimalLiteral(I_ENode const& node);

// Whether the node's result reads exactly as an amount: MONEY, a whole
// number or a decimal literal.
bool ReadsAsAmount(I_ENode const& node);

// An amount's whole units, rounded half away from zero (2.5 gives 3).
int64_t RoundedAmount(int64_t amount);

// The count of ten-thousandths of a money value (0 for NULL), and a money
// value set to one (and not NULL).
int64_t AmountInValue(I_Value const& money);
void PutAmount(I_Value& money, int64_t amount);

// The count of ten-thousandths of a number value: a money value's own, any
// other's through its double.
int64_t AmountOfNumber(I_Value const& value);

}  // namespace tqr
