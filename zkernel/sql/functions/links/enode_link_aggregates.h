// SUM_LINKED, MIN_LINKED, MAX_LINKED and AVG_LINKED(T1, L, T2_field
// [, direction]): an aggregate of a field of the link's other table T2 over
// the records linked to the current record of T1. The field names a field of
// T2 (a qualifier, when given, must name T2). The result type follows the
// field's type. No linked record, or only NULL values, gives NULL in every
// form; NULL values are skipped.
//
// The text forms: SUM and AVG write the double result; MIN and MAX compare
// the field's texts, so numbers compare as texts there.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/links/enode_link.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class ENode_Link_Sum final : public ENode_Link {
 public:
  ENode_Link_Sum();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Link_Sum(*this)); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // Integer sums wrap around in their width.
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;

 private:
  ENode_Link_Sum(ENode_Link_Sum const&) = default;
};

// MIN_LINKED (kGreatest false) and MAX_LINKED (true).
template <bool kGreatest>
class ENode_Link_Extreme final : public ENode_Link {
 public:
  ENode_Link_Extreme();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Link_Extreme(*this)); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  // The field's texts, each cut to `maxLength`, compared as texts.
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;

 private:
  ENode_Link_Extreme(ENode_Link_Extreme const&) = default;
};

using ENode_Link_Min = ENode_Link_Extreme<false>;
using ENode_Link_Max = ENode_Link_Extreme<true>;

class ENode_Link_Avg final : public ENode_Link {
 public:
  ENode_Link_Avg();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Link_Avg(*this)); }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // The integer sum divided by the count, truncated toward zero.
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  double get_Double(uint32_t record) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;

 private:
  ENode_Link_Avg(ENode_Link_Avg const&) = default;
};

}  // namespace tqr
