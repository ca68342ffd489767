// The typed comparisons: one class per operator (Equal, NotEqual, Less,
// LessEqual, Greater, GreaterEqual) and per way of comparing (Int, Double,
// Str, DateTime, Enum, Array), made by MakeCmpPredicate once the operand
// types are known, so that evaluation reads both operands and compares them
// without a type decision.
//
// NULL rules: the left operand is read first; when it is NULL the comparison
// is UNKNOWN and the right operand is not read at all (a right operand with
// side effects, such as a sequence's next value, does not advance). Then the
// right operand; NULL gives UNKNOWN too.
//
//   kind      operand value                       order
//   Int       get_LLong                           signed 64-bit, unsigned for ULLONG operands
//   Double    get_Double (also MONEY pairs)       IEEE: a NaN makes all but NotEqual false
//   Str       the text, by the node's collator    the locale's collation
//             (two operands of raw bytes)         bytes, unsigned, a prefix first
//   DateTime  GetDateTimeOperand                  signed 64-bit
//   Enum      GetEnumOperand                      unsigned
//   Array     the items, by CompareArrayItems     item by item, then by size
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "zkernel/sql/predicates/comparison/cmp_predicate.h"
#include "zshared/foundation/schema/i_type.h"

namespace tqr {

class I_Collator;

// The results of the three-way helpers.
enum CmpResult : int32_t {
  kCmpResult_Equal = 0,
  kCmpResult_LeftGreater = 1,
  kCmpResult_LeftLess = 2,
  kCmpResult_NotComparable = 4
};

// The order (kOrder_Less, kOrder_Equal, kOrder_Greater) of two integers read
// through get_LLong, each signed or unsigned 64-bit (IsUnsigned64): every
// negative signed number is below every unsigned one.
int32_t OrderOfIntegers(int64_t left, bool leftUnsigned, int64_t right, bool rightUnsigned);

// A STRING, DATETIME, DATE or TIME node as a packed date-time (the date in
// the high 32 bits, midnight for a DATE; the date 0 for a TIME). A text is
// parsed with the date format of the current database (its conversion errors
// pass); a VARIANT gives the date, time or date-time it holds as its type
// does; NULL and any other type give 0.
uint64_t GetDateTimeOperand(I_ENode& node, uint32_t record);
// The same, but a text is read as a time of day (in the low half): what a
// text compared with a TIME operand stands for.
uint64_t GetDateTimeOperand(I_ENode& node, uint32_t record, bool textAsTime);
// A text as GetDateTimeOperand reads it.
uint64_t DateTimeOfText(String const& text, bool textAsTime);
// A DATE, TIME or DATETIME value packed as GetDateTimeOperand packs a node
// of its type; nothing for a value of any other type.
std::optional<uint64_t> PackedDateTimeOf(I_Value const& value);

// A node as a member number of the enumerated type: a text names a member
// (or spells its number), any other node gives its number; "" and 0 are no
// member. A text or number that names no member throws xValueError
// ERR_ENUM_VALUE_INVALID, as does any but "" and 0 without a type. NULL gives 0.
uint32_t GetEnumOperand(I_ENode& node, I_Type_Enumerated* type, uint32_t record);

// Both operands by GetEnumOperand; NULL sorts after every member.
CmpResult CompareEnumOperands(I_ENode& left, I_ENode& right, I_Type_Enumerated* type, uint32_t record);

// Two array items of the item type: INT by get_LLong, DOUBLE and MONEY by
// get_Double, STRING by code units (no collation), DATETIME by
// GetDateTimeOperand, ENUM by CompareEnumOperands with the left item's type
// (else the right one's); NULL sorts after every value. NULL, DATE, TIME,
// POINTER, ARRAY and VARIANT items are not comparable; a type above VARIANT
// counts as equal.
CmpResult CompareArrayItems(I_ENode& leftItem, I_ENode& rightItem, uint32_t record,
                            I_ENode::ResultType itemType);

// What a typed comparison hands its way of comparing.
struct CmpOperands {
  I_ENode& mLeft;
  I_ENode& mRight;
  uint32_t mRecord;
  // The operator is Equal or NotEqual.
  bool mEquality;
  // The node's locale; null: the system's default collation.
  I_Localizable* mLocale;
};

// The ways of comparing. Order answers a CmpOrder, or sets isNull for UNKNOWN.

struct CmpInt {
  static constexpr char const* kWord = "Int";
  CmpInt(I_ENode&, I_ENode&) {}
  int32_t Order(CmpOperands const& operands, bool& isNull);
};

struct CmpDouble {
  static constexpr char const* kWord = "Double";
  CmpDouble(I_ENode&, I_ENode&) {}
  int32_t Order(CmpOperands const& operands, bool& isNull);
};

struct CmpDateTime {
  static constexpr char const* kWord = "DateTime";
  CmpDateTime(I_ENode&, I_ENode&) {}
  int32_t Order(CmpOperands const& operands, bool& isNull);
};

// Keeps the enumerated type of the left operand, else of the right one.
struct CmpEnum {
  static constexpr char const* kWord = "Enum";
  CmpEnum(I_ENode& left, I_ENode& right);
  int32_t Order(CmpOperands const& operands, bool& isNull);

  smart_ptr<I_Type_Enumerated> mEnumType;
};

// Sizes first for Equal and NotEqual (items that cannot be compared then do
// not matter); otherwise item by item in order, the shorter array first when
// all its items equal the other's. Items that cannot be compared give UNKNOWN.
struct CmpArray {
  static constexpr char const* kWord = "Array";
  CmpArray(I_ENode&, I_ENode&) {}
  int32_t Order(CmpOperands const& operands, bool& isNull);
};

// Reads both operands' texts into buffers of its own: 256 units inside for
// operands whose maximal length is at most 255, else a heap block that stays
// until a longer maximal length comes. The buffers belong to one node, which
// one thread evaluates at a time; a copy starts without them.
class ENode_Pred_CmpOp_strdata_val_Policy {
 public:
  ENode_Pred_CmpOp_strdata_val_Policy() = default;
  ENode_Pred_CmpOp_strdata_val_Policy(ENode_Pred_CmpOp_strdata_val_Policy const&) {}
  ENode_Pred_CmpOp_strdata_val_Policy& operator=(ENode_Pred_CmpOp_strdata_val_Policy const&) = delete;

  struct Outcome {
    int32_t mOrder = 0;  // negative, 0 or positive
    bool mIsNull = false;
  };
  // Each operand is read up to its maximal length for the record, so a text
  // longer than that compares by its first units. Left NULL: the right
  // operand is not read. Two operands that hold raw bytes (operand_bytes.h)
  // compare byte for byte instead, without the collator.
  Outcome Compare(I_ENode& left, I_ENode& right, uint32_t record, I_Collator* collator);

  // The heap block's size in units of the left (0) or right (1) buffer; 0
  // while it has none.
  size_t get_HeapCapacity(int side) const { return side == 0 ? mLeft.mHeapCapacity : mRight.mHeapCapacity; }

 private:
  struct Buffer {
    // Where the text is read to for a maximal length of `bound` units.
    char16_t* Settle(int32_t bound);

    std::unique_ptr<char16_t[]> mHeap;
    size_t mHeapCapacity = 0;
    std::array<char16_t, 256> mInline{};
  };

  Outcome CompareBytes(I_ENode& left, I_ENode& right, uint32_t record);

  Buffer mLeft;
  Buffer mRight;
};

template <class Policy>
struct CmpStr {
  static constexpr char const* kWord = "Str";
  CmpStr(I_ENode&, I_ENode&) {}
  int32_t Order(CmpOperands const& operands, bool& isNull);

  Policy mPolicy;
};

// The display name of a typed class: the operator word, "_" and the kind's
// word; two classes print otherwise.
template <class Op, class Kind>
std::string TypedComparisonName() {
  if constexpr (std::is_same_v<Op, ENode_Pred_Less> && std::is_same_v<Kind, CmpEnum>) return "Equal_Less";
  if constexpr (std::is_same_v<Op, ENode_Pred_Less> && std::is_same_v<Kind, CmpArray>) return "Equal_Array";
  return std::string(Op::kOperatorWord) + "_" + Kind::kWord;
}

// A typed comparison: the operator base Op with the way of comparing Kind.
template <class Op, class Kind>
class ENode_Pred_Typed final : public Op {
 public:
  ENode_Pred_Typed(smart_ptr<I_ENode>&& left, smart_ptr<I_ENode>&& right)
      : Op(std::move(left), std::move(right)), mKind(*this->get_Arg(1), *this->get_Arg(2)) {
    this->mName = Name();
  }
  smart_ptr<I_Node> Clone() const override { return new ENode_Pred_Typed(*this); }

  // 1 for TRUE, 0 for FALSE and for UNKNOWN (null mark set).
  int32_t get_Long(uint32_t record) override {
    if (this->mProvisional) [[unlikely]]
      return this->EvaluateRetyped(record, this->GetPredicateKind());
    I_ENode* left = this->get_Arg(1);
    I_ENode* right = this->get_Arg(2);
    if (!left || !right) return this->Null(int32_t{0});
    bool isNull = false;
    int32_t const order = mKind.Order({*left, *right, record, Op::kIsEquality, this->mLocalizable}, isNull);
    this->mIsNull = isNull;
    return !isNull && Op::Decide(order) ? 1 : 0;
  }

  Kind const& get_Comparer() const { return mKind; }

  // An operand made before its names were bound (a column inside an
  // arithmetic, typed then by its constant alone) may give another type once
  // bound: the comparison of the bound types then takes this one's place, so
  // that `d + 0 > 0` over a DOUBLE compares reals.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override {
    if (this->mProvisional) {
      smart_ptr<I_ENode> made = this->PreprocessProvisional(environment, ServedKind());
      if (!this->mProvisional) {
        this->DescribeOperator(Name());
      }
      return made;
    }
    if (smart_ptr<I_ENode> replaced = Op::Preprocess_alg(environment)) return replaced;
    I_ENode* left = this->get_Arg(1);
    I_ENode* right = this->get_Arg(2);
    if (!left || !right) return nullptr;
    CmpKind const bound = GetCmpKind(left->get_ResultType(), right->get_ResultType());
    if (bound == kCmp_None || Serves(bound)) return nullptr;
    smart_ptr<I_ENode> remade =
        MakeCmpPredicate(smart_ptr<I_ENode>(left), smart_ptr<I_ENode>(right), this->GetPredicateKind(), true);
    if (auto* comparison = dynamic_cast<ENode_Pred_CmpOp*>(remade.get())) {
      comparison->TakeLocaleOf(*this);
      comparison->AdoptPreprocessing(environment);
    }
    return remade;
  }

 private:
  ENode_Pred_Typed(ENode_Pred_Typed const&) = default;

  // The class's name, put together once: every statement makes its
  // comparisons anew.
  static char const* Name() {
    static std::string const kName = TypedComparisonName<Op, Kind>();
    return kName.c_str();
  }

  // The kind a provisional comparison of the class stands for.
  static constexpr CmpKind ServedKind() {
    if constexpr (std::is_same_v<Kind, CmpInt>)
      return kCmp_Int;
    else
      return kCmp_None;
  }

  static bool Serves(CmpKind kind) {
    if constexpr (std::is_same_v<Kind, CmpInt>)
      return kind == kCmp_Int;
    else if constexpr (std::is_same_v<Kind, CmpDouble>)
      return kind == kCmp_Double || kind == kCmp_Money;
    else if constexpr (std::is_same_v<Kind, CmpDateTime>)
      return kind == kCmp_DateTime;
    else if constexpr (std::is_same_v<Kind, CmpEnum>)
      return kind == kCmp_Enum;
    else if constexpr (std::is_same_v<Kind, CmpArray>)
      return kind == kCmp_Array;
    else
      return kind == kCmp_Str;
  }

  Kind mKind;
};

// The thirty-six classes.
using ENode_Pred_Equal_Int = ENode_Pred_Typed<ENode_Pred_Equal, CmpInt>;
using ENode_Pred_NotEqual_Int = ENode_Pred_Typed<ENode_Pred_NotEqual, CmpInt>;
using ENode_Pred_Less_Int = ENode_Pred_Typed<ENode_Pred_Less, CmpInt>;
using ENode_Pred_LessEqual_Int = ENode_Pred_Typed<ENode_Pred_LessEqual, CmpInt>;
using ENode_Pred_Greater_Int = ENode_Pred_Typed<ENode_Pred_Greater, CmpInt>;
using ENode_Pred_GreaterEqual_Int = ENode_Pred_Typed<ENode_Pred_GreaterEqual, CmpInt>;

using ENode_Pred_Equal_Double = ENode_Pred_Typed<ENode_Pred_Equal, CmpDouble>;
using ENode_Pred_NotEqual_Double = ENode_Pred_Typed<ENode_Pred_NotEqual, CmpDouble>;
using ENode_Pred_Less_Double = ENode_Pred_Typed<ENode_Pred_Less, CmpDouble>;
using ENode_Pred_LessEqual_Double = ENode_Pred_Typed<ENode_Pred_LessEqual, CmpDouble>;
using ENode_Pred_Greater_Double = ENode_Pred_Typed<ENode_Pred_Greater, CmpDouble>;
using ENode_Pred_GreaterEqual_Double = ENode_Pred_Typed<ENode_Pred_GreaterEqual, CmpDouble>;

using ENode_Pred_Equal_DateTime = ENode_Pred_Typed<ENode_Pred_Equal, CmpDateTime>;
using ENode_Pred_NotEqual_DateTime = ENode_Pred_Typed<ENode_Pred_NotEqual, CmpDateTime>;
using ENode_Pred_Less_DateTime = ENode_Pred_Typed<ENode_Pred_Less, CmpDateTime>;
using ENode_Pred_LessEqual_DateTime = ENode_Pred_Typed<ENode_Pred_LessEqual, CmpDateTime>;
using ENode_Pred_Greater_DateTime = ENode_Pred_Typed<ENode_Pred_Greater, CmpDateTime>;
using ENode_Pred_GreaterEqual_DateTime = ENode_Pred_Typed<ENode_Pred_GreaterEqual, CmpDateTime>;

using ENode_Pred_Equal_Enum = ENode_Pred_Typed<ENode_Pred_Equal, CmpEnum>;
using ENode_Pred_NotEqual_Enum = ENode_Pred_Typed<ENode_Pred_NotEqual, CmpEnum>;
using ENode_Pred_Less_Enum = ENode_Pred_Typed<ENode_Pred_Less, CmpEnum>;
using ENode_Pred_LessEqual_Enum = ENode_Pred_Typed<ENode_Pred_LessEqual, CmpEnum>;
using ENode_Pred_Greater_Enum = ENode_Pred_Typed<ENode_Pred_Greater, CmpEnum>;
using ENode_Pred_GreaterEqual_Enum = ENode_Pred_Typed<ENode_Pred_GreaterEqual, CmpEnum>;

using ENode_Pred_Equal_Array = ENode_Pred_Typed<ENode_Pred_Equal, CmpArray>;
using ENode_Pred_NotEqual_Array = ENode_Pred_Typed<ENode_Pred_NotEqual, CmpArray>;
using ENode_Pred_Less_Array = ENode_Pred_Typed<ENode_Pred_Less, CmpArray>;
using ENode_Pred_LessEqual_Array = ENode_Pred_Typed<ENode_Pred_LessEqual, CmpArray>;
using ENode_Pred_Greater_Array = ENode_Pred_Typed<ENode_Pred_Greater, CmpArray>;
using ENode_Pred_GreaterEqual_Array = ENode_Pred_Typed<ENode_Pred_GreaterEqual, CmpArray>;

template <class Policy>
using ENode_Pred_Equal_Str = ENode_Pred_Typed<ENode_Pred_Equal, CmpStr<Policy>>;
template <class Policy>
using ENode_Pred_NotEqual_Str = ENode_Pred_Typed<ENode_Pred_NotEqual, CmpStr<Policy>>;
template <class Policy>
using ENode_Pred_Less_Str = ENode_Pred_Typed<ENode_Pred_Less, CmpStr<Policy>>;
template <class Policy>
using ENode_Pred_LessEqual_Str = ENode_Pred_Typed<ENode_Pred_LessEqual, CmpStr<Policy>>;
template <class Policy>
using ENode_Pred_Greater_Str = ENode_Pred_Typed<ENode_Pred_Greater, CmpStr<Policy>>;
template <class Policy>
using ENode_Pred_GreaterEqual_Str = ENode_Pred_Typed<ENode_Pred_GreaterEqual, CmpStr<Policy>>;

// ---- templates' bodies

// The collator of the node's locale (null: the system default).
I_Collator* CollatorOf(I_Localizable* locale);

template <class Policy>
int32_t CmpStr<Policy>::Order(CmpOperands const& operands, bool& isNull) {
  auto const outcome =
      mPolicy.Compare(operands.mLeft, operands.mRight, operands.mRecord, CollatorOf(operands.mLocale));
  isNull = outcome.mIsNull;
  if (outcome.mOrder < 0) return kOrder_Less;
  return outcome.mOrder > 0 ? kOrder_Greater : kOrder_Equal;
}

}  // namespace tqr
