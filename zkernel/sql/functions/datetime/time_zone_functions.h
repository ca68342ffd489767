// Time zones: TO_UTC and FROM_UTC convert a date-time between a zone's local
// time and UTC (the default zone when none or an empty name is given);
// ISVALIDTIMEZONENAME and GETCANONICALTIMEZONENAME check a zone name and give
// its canonical identifier. An unknown zone gives NULL (0 for the check),
// never an error. Each node keeps the default zone's name it saw when it was
// made.
#pragma once

#include <cstdint>

#include "zkernel/sql/functions/base/result_bases.h"
#include "zkernel/sql/functions/datetime/enode_func_datetime.h"
#include "zkernel/text/calendar/date_time_tz.h"

namespace tqr {

class ENode_Func_UTC : public ENode_Func_DateTimeResult {
 public:
  // The converted date-time with argument 1's millisecond; NULL for a NULL
  // date or zone, or a zone ICU does not know.
  int64_t get_LLong(uint32_t record) override;
  ResultType FixedResultType() const override { return kResult_DATETIME; }
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;

  bool get_IsToUTC() const { return mIsToUTC; }

 protected:
  explicit ENode_Func_UTC(bool toUTC) : mIsToUTC(toUTC) {}
  ENode_Func_UTC(ENode_Func_UTC const& other) = default;

 private:
  bool mIsToUTC;
  DateTimeTz mTimeZones;
};

class ENode_Func_To_UTC final : public ENode_Func_UTC {
 public:
  ENode_Func_To_UTC();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_To_UTC(*this)); }

 private:
  ENode_Func_To_UTC(ENode_Func_To_UTC const& other) = default;
};

class ENode_Func_From_UTC final : public ENode_Func_UTC {
 public:
  ENode_Func_From_UTC();
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new ENode_Func_From_UTC(*this)); }

 private:
  ENode_Func_From_UTC(ENode_Func_From_UTC const& other) = default;
};

class ENode_Func_Is_TZName_Valid final : public ENode_Func_Int {
 public:
  ENode_Func_Is_TZName_Valid();
  smart_ptr<I_Node> Clone() const override {
    return smart_ptr<I_Node>(new ENode_Func_Is_TZName_Valid(*this));
  }
  int32_t get_Stability() const override { return kStability_PerRecord; }
  // 1 for a name ICU knows, else 0; 0 with the null mark for NULL.
  int64_t get_LLong(uint32_t record) override;

 private:
  ENode_Func_Is_TZName_Valid(ENode_Func_Is_TZName_Valid const& other) = default;

  DateTimeTz mTimeZones;
};

class ENode_Func_Get_Canonical_TZName final : public ENode_Func_String {
 public:
  ENode_Func_Get_Canonical_TZName();
  smart_ptr<I_Node> Clone() const override {
    return smart_ptr<I_Node>(new ENode_Func_Get_Canonical_TZName(*this));
  }
  int32_t get_Stability() const override { return kStability_PerRecord; }
  // The canonical identifier, cut to maxLength; NULL for NULL or an unknown name.
  String get_String(uint32_t record, int32_t maxLength) override;
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  // A canonical identifier can be longer than the alias it is asked for.
  int32_t CalcStringLength(uint32_t record) override;

 private:
  ENode_Func_Get_Canonical_TZName(ENode_Func_Get_Canonical_TZName const& other) = default;

  DateTimeTz mTimeZones;
};

}  // namespace tqr
