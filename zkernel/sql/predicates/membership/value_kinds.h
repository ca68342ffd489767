// How IN and BETWEEN compare their operands: each pair that they compare
// (the tested value with an item or a bound) is read in the kind in which
// `=` and `<=` compare the two (PairKindOf), so that x'10' IN (16) and
// 16 IN (x'10') agree with x'10' = 16, and an enumeration's item meets a
// name as an item. A pair that the comparisons have no kind for is read in
// one kind chosen from a result type, so that 1 and 1.0 are the same integer
// when an integer decides, and '10' < '9' when a text does; a text beside a
// date is read as a date. Texts compare by their UTF-16 code units; operands
// that all hold raw bytes (binary fields, hexadecimal literals) compare byte
// for byte.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/predicates/comparison/number_operands.h"
#include "zshared/foundation/schema/i_type.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

// kDateTime and kTime read as the comparison operators read a date, time or
// date-time and a text beside it; kTime reads a text as a time of day.
enum class ValueKind : uint8_t {
  kNone = 0,
  kInteger = 1,
  kDouble = 2,
  kString = 3,
  kBytes = 4,
  kDateTime = 5,
  kTime = 6,
  // An enumeration's item number; a text names an item (GetEnumOperand).
  kEnum = 7,
  // MONEY beside amounts, whole numbers and texts (ReadsAsAmountOrText):
  // the 128-bit count of ten-thousandths (WideAmountOrTextOf), as = compares
  // them; a text that is no plain decimal compares as its real.
  kAmount = 8
};

// INT reads as a 64-bit integer, DOUBLE and MONEY as a double, STRING as a
// text; every other result type gives kNone.
ValueKind ValueKindOf(I_ENode::ResultType type);

// An integer kind meeting a DOUBLE or MONEY operand becomes the double kind,
// so that 1.5 never equals 1; every other kind stays.
ValueKind WidenKind(ValueKind kind, I_ENode::ResultType other);

// The kind of operands of which one at least is a date, time or date-time and
// every other one such a value or a text: kTime when a time is among them,
// else kDateTime, so that they compare as `=` compares them. kNone for any
// other operands.
ValueKind CalendarKind(std::span<I_ENode* const> operands);

// The string kind becomes the byte kind when every operand holds raw bytes.
ValueKind BytesKind(ValueKind kind, std::span<I_ENode* const> operands);

// The kind, unless it reads numbers and an operand holds bytes that spell
// none (HoldsBytesWithoutNumber): zsql::xDataSQLError ERR_CONVERT_NOT_ALLOWED,
// as = refuses the pair.
ValueKind RefuseBytesAsNumbers(ValueKind kind, std::span<I_ENode* const> operands);

// The kind in which `=` and the order comparisons compare a pair, and for
// kEnum the enumeration whose names a text is read in (the left operand's,
// else the right one's).
struct PairKind {
  ValueKind mKind = ValueKind::kNone;
  smart_ptr<I_Type_Enumerated> mItems;

  bool operator==(PairKind const& other) const {
    return mKind == other.mKind && mItems.get() == other.mItems.get();
  }
};

// The comparisons' kind of the two operands' result types (GetCmpKind):
// kInteger, kDouble (MONEY too; kAmount where MONEY meets amounts), kString
// (kBytes when both hold raw bytes), kDateTime (kTime beside a time of day)
// or kEnum; kNone for a pair without one (arrays, NULL, VARIANT among them).
// A pair read as numbers of which one holds bytes that spell none is refused
// as = refuses it.
// With a record, a VARIANT operand counts as the type of the value it holds
// there (HeldComparedType), as = takes it, and a pair with one is read only
// as numbers, amounts or texts, or as two dates or times.
PairKind PairKindOf(I_ENode& left, I_ENode& right, uint32_t const* record = nullptr);

// A left operand that many right ones meet (IN's tested value): what
// PairKindOf asks of it is asked once, not once per item.
class PairOperand {
 public:
  explicit PairOperand(I_ENode& node) : mNode(node), mType(node.get_ResultType()) {}
  // The operand of the record: a VARIANT's type is that of the value it
  // holds there.
  PairOperand(I_ENode& node, uint32_t record);

  I_ENode& get_Node() const { return mNode; }
  I_ENode::ResultType get_Type() const { return mType; }
  bool get_IsVariant() const { return mVariant; }
  bool HoldsRawBytes();
  bool HoldsBytesWithoutNumber();
  smart_ptr<I_Type_Enumerated> const& get_Enumeration();

 private:
  I_ENode& mNode;
  I_ENode::ResultType mType;
  bool mVariant = false;
  std::optional<bool> mRawBytes;
  std::optional<bool> mBytesWithoutNumber;
  std::optional<smart_ptr<I_Type_Enumerated>> mEnumeration;
};

PairKind PairKindOf(PairOperand& left, I_ENode& right, uint32_t const* record = nullptr);

// The enumeration whose items a node of ENUM result gives; null for another
// node or one without its type.
smart_ptr<I_Type_Enumerated> EnumerationOf(I_ENode& node);

struct KindValue {
  bool mIsNull = true;
  int64_t mInteger = 0;
  // mInteger holds the bits of an unsigned 64-bit number.
  bool mUnsigned = false;
  double mDouble = 0;
  __int128 mAmount = 0;
  // Of kAmount: a text that is no plain decimal, which compares as its real
  // mDouble, and the other operand as the double of its amount.
  bool mReal = false;
  // Of kDouble: the number an integer, a real or a VARIANT holding one
  // stands for, and any other operand's double. An integer and a real
  // compare exactly (2^53 + 1 is not 2^53.0), any other pair as doubles.
  NumberOperand mNumber;
  String mString;
  std::vector<uint8_t> mBytes;
};

// A literal of the text, a number written with its sign among them: its value is the same at every
// read of every run, so that it may be read once. A bind takes new values between runs, a variable or
// an outer query's field (constant for one row of that query) at any time, and the clock's constant
// reads the clock.
bool IsLiteralNode(I_ENode const& node);

// Neither the node nor one below it is a variable or a constant that changes
// (a bind), whose value may be of another form at another run.
bool HoldsNoChangingNode(I_ENode& node);

// A node whose kinds beside a literal stay those of its result type: not a
// VARIANT, whose kinds are those of the value it holds, and none of its
// nodes a variable or a constant that changes (a bind's bytes or text meet
// a text in different kinds).
bool HasSteadyKinds(I_ENode& node);

// The node's value for the record in the kind (kNone reads nothing: NULL).
KindValue ReadInKind(I_ENode& node, uint32_t record, ValueKind kind);
KindValue ReadInKind(I_ENode& node, uint32_t record, PairKind const& kind);

// Both values must be non-NULL; a double NaN is unordered with everything.
// Values of kDouble that all hold whole or real operands' numbers (and no
// text's) order exactly, each of them beside the others; mixed with others
// they need not order transitively, so a sorted run holds one sort alone
// (ComparesExactly).
std::partial_ordering CompareInKind(KindValue const& left, KindValue const& right, ValueKind kind);

// The value is a whole or a real operand's number of kDouble.
inline bool ComparesExactly(KindValue const& value) {
  return !value.mNumber.IsLoose();
}

}  // namespace tqr
