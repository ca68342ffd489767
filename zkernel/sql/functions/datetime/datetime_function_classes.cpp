#include "zkernel/sql/functions/datetime/datetime_function_classes.h"

#include "zkernel/sql/functions/builtin_functions.h"
#include "zkernel/sql/functions/datetime/clock_functions.h"
#include "zkernel/sql/functions/datetime/date_arithmetic.h"
#include "zkernel/sql/functions/datetime/date_parts.h"
#include "zkernel/sql/functions/datetime/time_zone_functions.h"

namespace tqr {

namespace {

template <class Node>
void Register(char const* className) {
  SetFuncClassMaker(className, &MakeForCatalogue<Node>);
}

}  // namespace

void RegisterDateTimeFunctionClasses() {
  // Parts and names.
  Register<ENode_Func_Second>("ENode_Func_Second");
  Register<ENode_Func_Minute>("ENode_Func_Minute");
  Register<ENode_Func_Hour>("ENode_Func_Hour");
  Register<ENode_Func_Time_To_Sek>("ENode_Func_Time_To_Sek");
  Register<ENode_Func_Sec_To_Time>("ENode_Func_Sec_To_Time");
  Register<ENode_Func_DayOfMonth>("ENode_Func_DayOfMonth");
  Register<ENode_Func_WeekDay>("ENode_Func_WeekDay");
  Register<ENode_Func_DayOfYear>("ENode_Func_DayOfYear");
  Register<ENode_Func_Week>("ENode_Func_Week");
  Register<ENode_Func_Month>("ENode_Func_Month");
  Register<ENode_Func_Quarter>("ENode_Func_Quarter");
  Register<ENode_Func_Year>("ENode_Func_Year");
  Register<ENode_Func_To_Days>("ENode_Func_To_Days");
  Register<ENode_Func_From_Days>("ENode_Func_From_Days");
  Register<ENode_Func_DayName>("ENode_Func_DayName");
  Register<ENode_Func_MonthName>("ENode_Func_MonthName");
  Register<ENode_Func_DateName>("ENode_Func_DateName");
  Register<ENode_Func_DatePart>("ENode_Func_DatePart");
  // Arithmetic and rounding; DATEROUND and DATETRUNC share one class, which
  // the row's display name sets.
  Register<ENode_Func_Period_Add>("ENode_Func_Period_Add");
  Register<ENode_Func_Period_Diff>("ENode_Func_Period_Diff");
  Register<ENode_Func_DateRound>("ENode_Func_DateRound");
  Register<ENode_Func_DateTrunc_Simple>("ENode_Func_DateTrunc_Simple");
  // Clock, Unix time and time zones (NOW registers with the service functions).
  Register<ENode_Func_CurrDate>("ENode_Func_CurrDate");
  Register<ENode_Func_CurrTime>("ENode_Func_CurrTime");
  Register<ENode_Func_GetDate>("ENode_Func_GetDate");
  Register<ENode_Func_GetTime>("ENode_Func_GetTime");
  Register<ENode_Func_UnixTimeStamp>("ENode_Func_UnixTimeStamp");
  Register<ENode_Func_FromUnixTimeStamp>("ENode_Func_FromUnixTimeStamp");
  Register<ENode_Func_To_UTC>("ENode_Func_To_UTC");
  Register<ENode_Func_From_UTC>("ENode_Func_From_UTC");
  Register<ENode_Func_Is_TZName_Valid>("ENode_Func_Is_TZName_Valid");
  Register<ENode_Func_Get_Canonical_TZName>("ENode_Func_Get_Canonical_TZName");
}

}  // namespace tqr
