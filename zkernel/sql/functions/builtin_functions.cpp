#include "zkernel/sql/functions/builtin_functions.h"

#include <array>
#include <string>

#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/sql/expressions/builders/class_maker_registry.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/enode.h"
#include "zkernel/sql/functions/system/enode_func_udf.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

namespace {

constexpr I_ENode::ResultType kAny = I_ENode::kResult_NULL;  // computed by the node class
constexpr I_ENode::ResultType kInt = I_ENode::kResult_INT;
constexpr I_ENode::ResultType kDouble = I_ENode::kResult_DOUBLE;
constexpr I_ENode::ResultType kText = I_ENode::kResult_STRING;
constexpr I_ENode::ResultType kArray = I_ENode::kResult_ARRAY;
constexpr uint16_t N = kUnlimitedArgs;

constexpr BuiltinFunction F(char const* className, char const* name, char const* secondName,
                            uint32_t category, char const* displayName, I_ENode::ResultType resultType,
                            uint16_t minArgs, uint16_t maxArgs, char16_t const* params,
                            char16_t const* help) {
  return {className, name,    secondName, category, displayName, resultType,
          minArgs,   maxArgs, params,     help,     nullptr};
}

constexpr char16_t const* kRandomHelp = u"Returns the random value in [minValue, maxValue] range.";
constexpr char16_t const* kCurrValHelp =
    u"Returns the value most recently obtained by nextval for this sequence in the current client session. "
    u"Null means - it was no nextval call in this client session.";
constexpr char16_t const* kCurrValGlobalHelp =
    u"Returns the value most recently obtained by nextval for this sequence in the current zKernel "
    u"session. Null means - it was no nextval call in this zKernel session.";
constexpr char16_t const* kNextValHelp =
    u"Advance the sequence object to its next value and return that value. This is done atomically: even "
    u"if multiple sessions execute nextval concurrently, each will safely receive a distinct sequence "
    u"value.";
constexpr char16_t const* kSetValHelp = u"Reset the sequence object's counter value. ";
constexpr char16_t const* kRoundHelp =
    u"Returns the argument X, rounded to the nearest integer. With two arguments, returns X rounded to D "
    u"decimals. If D is negative, the integer part of the number is zeroed out.";
constexpr char16_t const* kTruncHelp =
    u"Returns the number X, truncated to D decimals. If D is 0, the result will have no decimal point or "
    u"fractional part. If D is negative, the integer part of the number is zeroed out.";
constexpr char16_t const* kFieldsParams =
    u"[fld_delimiter = ',' ], [show_field_names_flag = true], [ field_value_delimiter = '=' ], [ "
    u"field_name_list ]";
constexpr char16_t const* kFieldsHelp =
    u"Returns the string that results from concatenating all fields of the tables which take part in the "
    u"query. Returns NULL if no fields detected. May have one, two or three arguments.";
constexpr char16_t const* kLinkAggregateParams = u"T1_NAME, T1_T2_LINK_NAME, T2_FIELD [,DIRECTION]";
constexpr char16_t const* kLinkAggregateHelp =
    u"Returns the result of an aggregate function, calculated on the T2_FIELD field, for the group of "
    u"records of table T2 linked to the current record of table T1 by link T1_T2_LINK_NAME.";
constexpr char16_t const* kSleepHelp =
    u"This function using for debugging. Returns 1 if function was successfully completed, otherwise 0.\n"
    u"The sleep can be interrupted by query cancellation.\n"
    u"This function has the following restrictions:\n"
    u"1) The maximum sleep time is 10 minutes. If the received number is more than 10 minutes, it is reduced "
    u"to 10 minutes\n"
    u"2) Argument must be constant value\".\n"
    u"3) It will be executed only once (Not for each record in \"SELECT sleep(10) FROM t1\".\n"
    u"4) Only admin can use it under zServer";

// The four operations of a sequence of one value kind.
#define SEQUENCE_FUNCTIONS(Kind, Word, name, category, result, setParams)                                   \
  F("ENode_Func_" Kind "_Seq_CurrVal", "curr" name "val", nullptr, category, "Curr" Word "Val", result, 1,  \
    1, u"sequence_name", kCurrValHelp),                                                                     \
      F("ENode_Func_" Kind "_Seq_CurrValGlobal", "curr" name "valglobal", nullptr, category,                \
        "Curr" Word "ValGlobal", result, 1, 1, u"sequence_name", kCurrValGlobalHelp),                       \
      F("ENode_Func_" Kind "_Seq_NextVal", "next" name "val", nullptr, category, "Next" Word "Val", result, \
        1, 1, u"sequence_name", kNextValHelp),                                                              \
      F("ENode_Func_" Kind "_Seq_SetVal", "set" name "val", nullptr, category, "Set" Word "Val", result, 2, \
        2, setParams, kSetValHelp)

constexpr auto kCatalogue = std::to_array<BuiltinFunction>({
    // Bitwise functions
    F("ENode_Func_BitAnd", "bit_and", nullptr, kFuncCat_Bitwise, "BitAnd", kInt, 2, 2, u"X, Y",
      u"Returns the bit AND for arguments X and Y."),
    F("ENode_Func_BitOr", "bit_or", nullptr, kFuncCat_Bitwise, "BitOr", kInt, 2, 2, u"X, Y",
      u"Returns the bit OR for arguments X and Y."),
    F("ENode_Func_BitXor", "bit_xor", nullptr, kFuncCat_Bitwise, "BitXor", kInt, 2, 2, u"X, Y",
      u"Returns the bit XOR for arguments X and Y."),
    F("ENode_Func_BitNot", "bit_not", nullptr, kFuncCat_Bitwise, "BitNot", kInt, 1, 1, u"X",
      u"Returns the inverted bits of argument X."),
    F("ENode_Func_BitCount", "bit_count", nullptr, kFuncCat_Bitwise, "BitCount", kInt, 1, 1, u"X",
      u"Returns the count of bits that are set in the argument X."),
    F("ENode_Func_Length", "length", nullptr, kFuncCat_Bitwise, "Char_Length", kInt, 1, 1, u"Str",
      u"Returns the length of the string str."),

    // DateTime functions
    F("ENode_Func_Period_Add", "dateadd", nullptr, kFuncCat_DateTime, "Period_Add", kAny, 3, 3,
      u"Date, DatePart, Delta",
      u"These functions perform date arithmetic. Date is a value specifing the starting date. DatePart is "
      u"a value specifying the interval to be added or subtracted from the starting date."),
    F("ENode_Func_Period_Diff", "datediff", nullptr, kFuncCat_DateTime, "Period_Diff", kInt, 3, 3,
      u"StartDate, EndDate, DatePart",
      u"Returns the difference in the DatePart of the dates StartDate and EndDate."),
    F("ENode_Func_DateRound", "dateround", nullptr, kFuncCat_DateTime, "DateRound", kAny, 2, 2,
      u"Date, DatePart", u"Rounds the Date to the nearest following DatePart."),
    F("ENode_Func_DateRound", "datetrunc", nullptr, kFuncCat_DateTime, "DateTrunc", kAny, 2, 2,
      u"Date, DatePart", u"Truncates the date to the nearest leading DatePart."),
    F("ENode_Func_DateTrunc_Simple", "datetrunc2", nullptr, kFuncCat_DateTime, "DateTrunc2", kAny, 2, 2,
      u"Date, DatePart", u"Truncates the date to the nearest DatePart."),
    F("ENode_Func_DayOfMonth", "day", "dayofmonth", kFuncCat_DateTime, "DayOfMonth", kInt, 1, 1, u"Date",
      u"Returns the day of the month for Date."),
    F("ENode_Func_Month", "month", nullptr, kFuncCat_DateTime, "Month", kInt, 1, 1, u"Date",
      u"Returns the month for Date, in the range 1 to 12."),
    F("ENode_Func_Quarter", "quarter", nullptr, kFuncCat_DateTime, "Quarter", kInt, 1, 1, u"Date",
      u"Returns the quarter of the year for Date, in the range 1 to 4."),
    F("ENode_Func_Week", "week", nullptr, kFuncCat_DateTime, "Week", kInt, 1, 3,
      u"Date, [FirstWeekDay=0], [MinDaysInFirstWeek= 1]",
      u"Returns the week number for Date in the range 1 - 52 (53), depends on MinDaysInFirstWeek "
      u"parameter.Parameter FirstWeekDay can be in range 0-6. Where 0 - Sunday, 1 - Monday... Parameter "
      u"MinDaysInFirstWeek should be in the range 1 to 7."),
    F("ENode_Func_Year", "year", nullptr, kFuncCat_DateTime, "Year", kInt, 1, 1, u"Date",
      u"Returns the year for Date."),
    F("ENode_Func_DatePart", "datepart", nullptr, kFuncCat_DateTime, "DatePart", kInt, 2, 2,
      u"Date, DatePart",
      u"Returns the integer value that is part of a given Date as specified by the parameter DatePart."),
    F("ENode_Func_WeekDay", "dayofweek", "weekday", kFuncCat_DateTime, "WeekDay", kInt, 1, 1, u"Date",
      u"Returns the weekday index for Date (1 = Sunday, 7 Saturday)."),
    F("ENode_Func_DayOfYear", "dayofyear", nullptr, kFuncCat_DateTime, "DayOfYear", kInt, 1, 1, u"Date",
      u"Returns the day of the year for Date. Range is 1 to 366."),
    F("ENode_Func_To_Days", "to_days", nullptr, kFuncCat_DateTime, "To_Days", kInt, 1, 1, u"Date",
      u"For a given Date, returns a daynumber (the number of days since year 0)."),
    F("ENode_Func_From_Days", "from_days", nullptr, kFuncCat_DateTime, "From_Days", kAny, 1, 1,
      u"arg_day_count", u"Converts the number of days in the Date type."),
    F("ENode_Func_Hour", "hour", nullptr, kFuncCat_DateTime, "Hour", kInt, 1, 1, u"Time",
      u"Returns the hour for a given Time in the range 0 to 23."),
    F("ENode_Func_Minute", "minute", nullptr, kFuncCat_DateTime, "Minute", kInt, 1, 1, u"Time",
      u"Returns the minute for a given Time, in the range 0 to 59."),
    F("ENode_Func_Second", "second", nullptr, kFuncCat_DateTime, "Second", kInt, 1, 1, u"Time",
      u"Returns the second of Time."),
    F("ENode_Func_Sec_To_Time", "sec_to_time", nullptr, kFuncCat_DateTime, "Sec_To_Time", kAny, 1, 1,
      u"Seconds", u"Returns the Seconds argument converted to the Time format 'HH:MM:SS'."),
    F("ENode_Func_Time_To_Sek", "time_to_sec", nullptr, kFuncCat_DateTime, "Time_To_Sek", kInt, 1, 1, u"Time",
      u"Returns the number of seconds in the Time."),
    F("ENode_Func_Now", "now", nullptr, kFuncCat_DateTime, "Now", kAny, 0, 0, u"",
      u"Returns the current date and time."),
    F("ENode_Func_CurrDate", "curdate", "current_date", kFuncCat_DateTime, "CurDate", kAny, 0, 0, u"",
      u"Returns the current date as string in the format according to the current DateTime format of the "
      u"database."),
    F("ENode_Func_CurrTime", "curtime", "current_time", kFuncCat_DateTime, "CurTime", kAny, 0, 0, u"",
      u"Returns the current time as a value in the format 'HH:MM:SS:sss'"),
    F("ENode_Func_DayName", "dayname", nullptr, kFuncCat_DateTime, "DayName", kText, 1, 1, u"Date",
      u"Returns the name of the weekday for Date."),
    F("ENode_Func_MonthName", "monthname", nullptr, kFuncCat_DateTime, "MonthName", kText, 1, 1, u"Date",
      u"Returns the full name of the month for Date."),
    F("ENode_Func_DateName", "datename", nullptr, kFuncCat_DateTime, "DateName", kText, 2, 2,
      u"Date, DatePart",
      u"Returns the name of the date part of the given Date. If the value does not have a string name, then "
      u"an integer value is returned."),
    F("ENode_Func_GetDate", "getdate", nullptr, kFuncCat_DateTime, "GetDate", kAny, 0, 1, u"Date = now()",
      u"Returns the current date and time if no param. passed. And return 'date' part from passed param. "
      u"otherwise."),
    F("ENode_Func_GetTime", "gettime", nullptr, kFuncCat_DateTime, "GetTime", kAny, 1, 1, u"Date",
      u"Return 'time' part from passed param."),
    F("ENode_Func_UnixTimeStamp", "unix_timestamp", nullptr, kFuncCat_DateTime, "Unix_TimeStamp", kInt, 1, 1,
      u"DateTime", u"Returns the number of seconds since 01-01-1970."),
    F("ENode_Func_FromUnixTimeStamp", "from_unix_timestamp", nullptr, kFuncCat_DateTime, "FromUnix_TimeStamp",
      kAny, 1, 1, u"Llong", u"Returns DateTime from the number of seconds since 01-01-1970."),
    F("ENode_Func_To_UTC", "to_utc", nullptr, kFuncCat_DateTime, "To_UTC", kAny, 1, 2,
      u"Local DateTime [, TZ] ", u"Returns the DateTime in UTC. If 'TZ' is empty - system TZ applied."),
    F("ENode_Func_From_UTC", "from_utc", nullptr, kFuncCat_DateTime, "From_UTC", kAny, 1, 2,
      u"UTC DateTime [, TZ]", u"Returns local DateTime. If 'TZ' is empty - system TZ applied."),
    F("ENode_Func_Rand_Date", "rand_date", "next_date_rand", kFuncCat_DateTime, "Rand_Date", kAny, 2, 2,
      u"minValue, maxValue", kRandomHelp),
    F("ENode_Func_Rand_Time", "rand_time", "next_time_rand", kFuncCat_DateTime, "Rand_Time", kAny, 2, 2,
      u"minValue, maxValue", kRandomHelp),
    F("ENode_Func_Rand_DateTime", "rand_datetime", "next_datetime_rand", kFuncCat_DateTime, "Rand_DateTime",
      kAny, 2, 2, u"minValue, maxValue", kRandomHelp),
    SEQUENCE_FUNCTIONS("Date", "Date", "date", kFuncCat_DateTime, kAny, u"sequence_name, new_date_value"),
    SEQUENCE_FUNCTIONS("Time", "Time", "time", kFuncCat_DateTime, kAny, u"sequence_name, new_time_value"),
    SEQUENCE_FUNCTIONS("DateTime", "DateTime", "datetime", kFuncCat_DateTime, kAny,
                       u"sequence_name, new_datetime_value"),

    // Link functions
    F("ENode_Link_Count", "count_linked", nullptr, kFuncCat_Link, "Count_Linked", kInt, 2, 3,
      u"table_name, link_name [, recursion_direction]",
      u"Returns the count of records linked to a record of the table TABLE_NAME by link with name "
      u"LINK_NAME. It never returns NULL"),
    F("ENode_Link_Sum", "sum_linked", nullptr, kFuncCat_Link, "Sum_Linked", kAny, 3, 4, kLinkAggregateParams,
      kLinkAggregateHelp),
    F("ENode_Link_Max", "max_linked", nullptr, kFuncCat_Link, "Max_Linked", kAny, 3, 4, kLinkAggregateParams,
      kLinkAggregateHelp),
    F("ENode_Link_Min", "min_linked", nullptr, kFuncCat_Link, "Min_Linked", kAny, 3, 4, kLinkAggregateParams,
      kLinkAggregateHelp),
    F("ENode_Link_Avg", "avg_linked", nullptr, kFuncCat_Link, "Avg_Linked", kAny, 3, 4, kLinkAggregateParams,
      kLinkAggregateHelp),

    // List functions
    F("ENode_Func_GetFieldsAsString_Include", "get_fields_as_string", "get_fields_as_string_include",
      kFuncCat_List, "get_fields_as_string_include", kText, 0, N, kFieldsParams, kFieldsHelp),
    F("ENode_Func_GetFieldsAsString_Exclude", "get_fields_as_string_exclude", nullptr, kFuncCat_List,
      "get_fields_as_string_exclude", kText, 4, N, kFieldsParams, kFieldsHelp),
    F("ENode_Func_GetListCount", "list_itemcount", nullptr, kFuncCat_List, "GetListCount", kInt, 1, 2,
      u"inList, delimiter = ','", u"Returns items count in the passed list."),
    F("ENode_Func_GetListItem", "list_nthitem", nullptr, kFuncCat_List, "GetListItem", kText, 2, 3,
      u"inList, inItemIndex, delimiter = ','", u"Returns inItemIndex item from the inList."),
    F("ENode_Func_SortList", "sortlist", nullptr, kFuncCat_List, "SortList", kText, 1, 5,
      u"inList[, delimiter = ',', ASCSortOrder = true, NumCollation = true, CaseSensitive = false]",
      u"Returns sorted list."),
    F("ENode_Func_GetEnumList", "enum_list", nullptr, kFuncCat_List, "GetEnumList", kText, 1, 2,
      u"inEnumName, delimiter = ','", u"Returns list of all zEnum values."),

    // Numeric functions
    F("ENode_Func_Type", "value_type", nullptr, kFuncCat_Numeric, "Type", kInt, 1, 1, u"X",
      u"Returns the type of the field."),
    F("ENode_Func_Abs", "abs", nullptr, kFuncCat_Numeric, "ABS", kAny, 1, 1, u"X",
      u"Returns the absolute value of the number X."),
    F("ENode_Func_Sign", "sign", nullptr, kFuncCat_Numeric, "Sign", kInt, 1, 1, u"X",
      u"Returns the sign of the argument as -1, 0, or 1, depending on whether X is negative, zero, or "
      u"positive."),
    F("ENode_Func_Rand_Int", "rand_int", "next_int_rand", kFuncCat_Numeric, "Rand_Int", kInt, 2, 2,
      u"minValue, maxValue", kRandomHelp),
    F("ENode_Func_Sqrt", "sqrt", nullptr, kFuncCat_Numeric, "Sqrt", kDouble, 1, 1, u"X",
      u"Returns the non-negative square root of X."),
    F("ENode_Func_Square", "square", nullptr, kFuncCat_Numeric, "Square", kDouble, 1, 1, u"X",
      u"Returns the square of X."),
    F("ENode_Func_Pow", "pow", "power", kFuncCat_Numeric, "Pow", kDouble, 2, 2, u"X, Y",
      u"Returns the value of X raised to the power of Y."),
    F("ENode_Func_Ceil", "ceil", "ceiling", kFuncCat_Numeric, "Ceil", kInt, 1, 1, u"X",
      u"Returns the smallest integer value not less than X."),
    F("ENode_Func_Floor", "floor", nullptr, kFuncCat_Numeric, "Floor", kInt, 1, 1, u"X",
      u"Returns the largest integer value not greater than X."),
    F("ENode_Func_Round", "round", nullptr, kFuncCat_Numeric, "Round", kDouble, 1, 2, u"X, D = 0",
      kRoundHelp),
    F("ENode_Func_Round", "trunc", "truncate", kFuncCat_Numeric, "Trunc", kDouble, 1, 2, u"X, D = 0",
      kTruncHelp),
    F("ENode_Func_Rand", "rand", nullptr, kFuncCat_Numeric, "Rand", kDouble, 0, 1, u"[N]",
      u"Returns the random value in 0-1 range. If a constant integer argument N is specified, it is used "
      u"as the seed value, which produces a repeatable sequence of column values."),
    F("ENode_Func_Rand_Double", "rand_double", "next_double_rand", kFuncCat_Numeric, "Rand_Double", kDouble,
      2, 2, u"minValue, maxValue", kRandomHelp),
    F("ENode_Func_Exp", "exp", nullptr, kFuncCat_Numeric, "Exp", kDouble, 1, 1, u"X",
      u"Returns the value e (the base of natural algorithm), raised to the power of X."),
    F("ENode_Func_Ln", "ln", nullptr, kFuncCat_Numeric, "Ln", kDouble, 1, 1, u"X",
      u"Returns the natural logarithm of X."),
    F("ENode_Func_Log2", "log2", nullptr, kFuncCat_Numeric, "Log2", kDouble, 1, 1, u"X",
      u"Returns the base-2 logarithm of X."),
    F("ENode_Func_Log10", "log10", nullptr, kFuncCat_Numeric, "Log10", kDouble, 1, 1, u"X",
      u"Returns the base-10 logarithm of X."),
    F("ENode_Func_Log", "log", nullptr, kFuncCat_Numeric, "LOG", kDouble, 1, 2, u"B, X",
      u"If called with one parameter, this function returns the natural logarithm of X."),
    F("ENode_Func_Radians", "radians", nullptr, kFuncCat_Numeric, "Radians", kDouble, 1, 1, u"X",
      u"Return radians from X."),
    F("ENode_Func_PI", "pi", nullptr, kFuncCat_Numeric, "Pi", kDouble, 0, 0, u"", u"Returns PI."),
    F("ENode_Func_Size", "value_size", nullptr, kFuncCat_Numeric, "Size", kInt, 1, 1, u"Str",
      u"Returns the size of field in bytes."),
    F("ENode_Func_StrSpn", "strspn", nullptr, kFuncCat_Numeric, "StrSpn", kInt, 2, 2, u"Str, CharSet",
      u"Returns the length of the initial segment of the string Str that contains only characters from the "
      u"CharSet."),
    F("ENode_Func_StrcSpn", "strcspn", nullptr, kFuncCat_Numeric, "StrcSpn", kInt, 2, 2, u"Str, CharSet",
      u"Returns the length of the initial segment of the string Str that contains no characters from the "
      u"CharSet."),
    F("ENode_Func_IsNormalized", "isnormalized", nullptr, kFuncCat_Numeric, "IsNormalized", kInt, 1, 2,
      u"inSourceStr [,inNormalizationMode = 'NFC']",
      u"Returns TRUE if the given string is a normalized unicode string.inSourceStr - the string to "
      u"normalize.inNormalizationMode = (NFC | NFD | NFKC | NFKD)."),
    F("ENode_Func_MurMurHash", "murmurhash", nullptr, kFuncCat_Numeric, "MurMurHash", kInt, 1, 1, u"Str",
      u"Returns the MurMurHash of the string str."),
    F("ENode_Func_BinaryLength", "binary_length", nullptr, kFuncCat_Numeric, "Binary_Length", kInt, 1, 1,
      u"Str", u"Returns the binary length of the data."),
    F("ENode_Func_Is_TZName_Valid", "isvalidtimezonename", nullptr, kFuncCat_Numeric, "IsValidTimeZoneName",
      kInt, 1, 1, u"inSource_TimeZone_Str", u"Returns TRUE if the given string is a valid Time Zone name."),
    SEQUENCE_FUNCTIONS("Int", "", "", kFuncCat_Numeric, kInt, u"sequence_name, new_value"),
    SEQUENCE_FUNCTIONS("Double", "Double", "double", kFuncCat_Numeric, kDouble,
                       u"sequence_name, new_double_value"),

    // Predicates
    F("ENode_Pred_Not", "not", nullptr, kFuncCat_Predicates, "NOT", kInt, 1, 1, u"arg1", u"Predicate 'NOT'"),

    // Service functions
    F("ENode_Func_Mod", "mod", nullptr, kFuncCat_Service, "%", kAny, 2, N, u"N, M [, ... ,argN]",
      u"Modulo (like the % operator in C). Returns the remainder of N divided by M."),
    F("ENode_Func_LastRecID", "last_recid", nullptr, kFuncCat_Service, "Last_RecID", kInt, 0, 1,
      u"dbName = currentDb",
      u"Returns the last RecID inserted in the database. If dbName is specified then returns the last RecID "
      u"for the "
      u"specified database. Otherwise for the current database."),
    F("ENode_Func_LastRecID_Of_Table", "last_recid_of_table", nullptr, kFuncCat_Service,
      "Last_RecID_Of_Table", kInt, 1, 2, u"[db_name = current_db], table_name",
      u"Returns the last RecID inserted in the particular table. If dbName is specified then table is "
      u"seeking in "
      u"that database, otherwise in the current database."),
    F("ENode_Func_LastLeftRecID_Of_Link", "last_left_recid_of_link", nullptr, kFuncCat_Service,
      "Last_Left_RecId_Of_Link", kInt, 1, 2, u"[db_name = current_db], link_name",
      u"Returns the last left RecID (un)linked in the particular link. If dbName is specified then link is "
      u"seeking "
      u"in that database, otherwise in the current database."),
    F("ENode_Func_LastRightRecID_Of_Link", "last_right_recid_of_link", nullptr, kFuncCat_Service,
      "Last_Right_RecId_Of_Link", kInt, 1, 2, u"[db_name = current_db], link_name",
      u"Returns the last right RecID (un)linked in the particular link. If dbName is specified then link is "
      u"seeking in that database, otherwise in the current database."),
    F("ENode_Func_Current_UserID", "current_user_id", nullptr, kFuncCat_Service, "Current_UserID", kInt, 0, 0,
      u"", u"Returns current UserID."),
    F("ENode_Func_Current_User", "current_user_name", nullptr, kFuncCat_Service, "Current_UserName", kText, 0,
      0, u"Str", u"Returns current user login name."),
    F("ENode_Diagnose", "diagnose_db", nullptr, kFuncCat_Service, "Diagnose_db", kInt, 0, 1,
      u"[db_name = current_db]", u"Returns 1 if db is ok 0 otherwise."),
    F("ENode_Func_KernelVersion", "version", nullptr, kFuncCat_Service, "kernelVersion", kText, 0, 0, u"",
      u"Returns the version of Zarquine engine (and therefore Zarquine Server itself)."),
    F("ENode_Func_DatabaseVersion", "databaseversion", nullptr, kFuncCat_Service, "databaseVersion", kInt, 0,
      0, u"", u"Returns the current version of database file format."),
    F("ENode_Func_SchemaVersion", "schemaversion", nullptr, kFuncCat_Service, "schemaVersion", kInt, 0, 0,
      u"", u"Returns the current version of database schema."),
    F("ENode_Func_UUID", "uuid", nullptr, kFuncCat_Service, "UUID", kText, 0, 0, u"",
      u"Returns a Universal Unique Identifier (UUID) as 36-symbols string like "
      u"'aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee'"),
    F("ENode_Func_LoadExtension", "load_extension", nullptr, kFuncCat_Service, "load_extension", kInt, 1, 2,
      u"inAbsOrRelativePath [,inEntryFuncName]",
      u"Loads a Zarquine extension from a shared library or JS/Python script."),
    F("ENode_Func_Sleep", "sleep", nullptr, kFuncCat_Service, "Sleep", kInt, 1, 1, u"inSec", kSleepHelp),
    F("ENode_Func_IfNull", "ifnull", "isnull", kFuncCat_Service, "IFNULL", kAny, 2, 2, u"expr1,expr2",
      u"If expr1 is not NULL, IFNULL() returns expr1, else it returns expr2. IFNULL() returns a numeric "
      u"or string value, depending on the context in which it is used."),

    // String functions
    F("ENode_Func_Type_Str", "value_type_str", nullptr, kFuncCat_String, "TYPE_STR", kText, 1, 1, u"X",
      u"Returns type of the field as a string."),
    F("ENode_Func_Concat", "concat", nullptr, kFuncCat_String, "CONCAT", kText, 1, N, u"str1 [, ... ,strN]",
      u"Returns the string that results from concatenating the arguments. Returns NULL if any argument is "
      u"NULL. May have one or more arguments. A numeric argument is converted to its equivalent string "
      u"form."),
    F("ENode_Func_Left", "left", nullptr, kFuncCat_String, "LEFT", kText, 2, 2, u"Str, Len",
      u"Returns the leftmost len characters from the string str."),
    F("ENode_Func_Right", "right", nullptr, kFuncCat_String, "RIGHT", kText, 2, 2, u"Str, Len",
      u"Returns the rightmost len characters from the string str."),
    F("ENode_Func_SubStr", "substr", nullptr, kFuncCat_String, "SUBSTR", kText, 2, 3, u"Str, Pos [, Len]",
      u"Returns substring len characters long from string str, starting at position pos. If parameter len is "
      u"not specified then returns substring from string str, starting from position pos."),
    F("ENode_Func_Locate", "locate", nullptr, kFuncCat_String, "Locate", kInt, 2, 3, u"SubStr, Str, Pos = 0",
      u"Returns the position of the first occurrence of substring substr in string str. If the parameter pos "
      u"is given, then search starts from the specified position. Returns 0 if substr is not in str."),
    F("ENode_Func_Insert", "insert", "insert_str", kFuncCat_String, "Insert", kText, 4, 4,
      u"Str, Pos, Len, NewStr",
      u"Returns the string str, with the substring beginning at position pos and len characters long "
      u"replaced by the string newstr. Returns the original string if pos is not within the length of the "
      u"string. Replaces the rest of the string from position pos if len is not within the length of the "
      u"rest of the string. Returns NULL if any argument is NULL."),
    F("ENode_Func_Replace", "replace", nullptr, kFuncCat_String, "REPLACE", kText, 3, 3,
      u"Str, From_Str, To_Str",
      u"Returns the string str with all occurrences of the string from_str replaced by the string to_str."),
    F("ENode_Func_RegExReplace", "regex_replace", nullptr, kFuncCat_String, "REGEX_REPLACE", kText, 3, 3,
      u"OriginalStr, PatternStr, ReplaceStr",
      u"The regular expressions are those of the IBM ICU library. Their syntax is described in the regular "
      u"expressions chapter of the ICU user guide "
      u"(https://unicode-org.github.io/icu/userguide/strings/regexp.html)."),
    F("ENode_Func_Reverse", "reverse", nullptr, kFuncCat_String, "REVERSE", kText, 1, 1, u"Str",
      u"Returns the string str with the order of characters reversed."),
    F("ENode_Func_LTrim", "ltrim", nullptr, kFuncCat_String, "LTRIM", kText, 1, 2, u"str [, charSet]",
      u"Returns the string str with left space and, optionally charSet, characters removed."),
    F("ENode_Func_RTrim", "rtrim", nullptr, kFuncCat_String, "RTRIM", kText, 1, 2, u"str, charSet = ' '",
      u"Returns the string str with space and, optionally charSet, characters removed."),
    F("ENode_Func_Trim", "btrim", nullptr, kFuncCat_String, "TRIM", kText, 1, 2, u"str [, charSet]",
      u"Returns the string str with both left and right space and, optionally charSet, characters removed."),
    F("ENode_Func_Upper", "upper", nullptr, kFuncCat_String, "UPPER", kText, 1, 1, u"Str",
      u"Returns the string str with all characters changed to upper case."),
    F("ENode_Func_Lower", "lower", nullptr, kFuncCat_String, "LOWER", kText, 1, 1, u"Str",
      u"Returns the string str with all characters changed to lower case."),
    F("ENode_Func_Space", "space", nullptr, kFuncCat_String, "SPACE", kText, 1, 1, u"N",
      u"Returns a string consisting of N space characters."),
    F("ENode_Func_Repeat", "repeat", nullptr, kFuncCat_String, "REPEAT", kText, 2, 2, u"Str, Count",
      u"Returns string that have string str repeated count times. If count < 0 returns empty string. Returns "
      u"NULL if str or count is NULL."),
    F("ENode_Func_LPad", "lpad", nullptr, kFuncCat_String, "LPAD", kText, 3, 3, u"Str, Len, PadStr",
      u"Returns the string str, left-padded with the string padstr to a length of len characters. If str is "
      u"longer than len, the return value is shortened to len characters."),
    F("ENode_Func_RPad", "rpad", nullptr, kFuncCat_String, "RPAD", kText, 3, 3, u"Str, Len, PadStr",
      u"Returns the string str, right-padded with the string padstr to a length of len characters. If str is "
      u"longer than len, the return value is shortened to len characters."),
    F("ENode_Func_Normalize", "normalize", nullptr, kFuncCat_String, "Normalize", kText, 1, 2,
      u"inSourceStr [,inNormalizationMode = 'NFC']",
      u"Normalize a string.The string will be normalized according the specified normalization mode and "
      u"options.inSourceStr - the string to normalize.inNormalizationMode = (NFC | NFD | NFKC | NFKD)."),
    F("ENode_Func_Head", "head", nullptr, kFuncCat_String, "HEAD", kText, 2, 2, u"Str, CharSet",
      u"Returns the left substring of a Str that contains only characters from a CharSet. HEAD() allows "
      u"using of operator NOT for Charset."),
    F("ENode_Func_Tail", "tail", nullptr, kFuncCat_String, "TAIL", kText, 2, 2, u"Str, CharSet",
      u"Returns the right substring of a Str that contains characters after all initial characters that are "
      u"in CharSet. TAIL() allows the use of operator NOT for Charset."),
    F("ENode_Func_CHR", "chr", nullptr, kFuncCat_String, "CHR", kText, 1, 1, u"X",
      u"Returns symbol for X code."),
    F("ENode_Func_INITCAP", "initcap", nullptr, kFuncCat_String, "INITCAP", kText, 1, 1, u"Str",
      u"Returns the string Str with the first character in Upper case."),
    F("ENode_Func_RAWTOHEX", "rawtohex", nullptr, kFuncCat_String, "RAWTOHEX", kText, 1, 1, u"Str",
      u"Returns the string representing the string str in the HEX form (LE byte order)."),
    F("ENode_Func_HEX", "hex", nullptr, kFuncCat_String, "HEX", kText, 1, 1, u"Number",
      u"Returns string representation of hex number."),
    F("ENode_Func_GREATEST", "greatest", nullptr, kFuncCat_String, "GREATEST", kAny, 1, N,
      u"arg1 [, ... , argN]", u"Return greatest value in the list"),
    F("ENode_Func_Format", "format", nullptr, kFuncCat_String, "FORMAT", kText, 1, 4,
      u"value [,pattern] [,format_type] [,locale]", u"Returns formatted string for any value."),
    F("ENode_Func_Encode", "str_encode", nullptr, kFuncCat_String, "ENCODE", kText, 2, 2, u"Str, Password",
      u"Returns Str encoded with Password using BlowFish algorithm."),
    F("ENode_Func_Decode", "str_decode", nullptr, kFuncCat_String, "DECODE", kText, 2, 2, u"Str, Password",
      u"Returns decoded Str with Password."),
    F("ENode_Func_MD5", "md5", nullptr, kFuncCat_String, "MD5", kText, 1, 1, u"Str",
      u"Returns MD-hash of Str."),
    F("ENode_Func_ToBin", "tobin", nullptr, kFuncCat_String, "ToBin", kText, 1, 1, u"Str",
      u"Returns binary data from '011010100' representation."),
    F("ENode_Func_FromBin", "frombin", nullptr, kFuncCat_String, "FromBin", kText, 1, 1, u"Str",
      u"Returns '011010100' representation of binary data."),
    F("ENode_Func_ConvertEnumValueTo", "convert_enum_value_to", nullptr, kFuncCat_String,
      "ConvertEnumValueTo", kText, 2, 3, u"inEnumName, inValue, inLocaleName",
      u"Returns inValue defined for specified inLocale (or the current client locale) for inEnumName type."),
    F("ENode_Func_ConvertEnumValueFrom", "convert_enum_value_from", nullptr, kFuncCat_String,
      "ConvertEnumValueFrom", kText, 2, 3, u"inEnumName, inValue, inLocaleName",
      u"Returns english value for inValue defined for inLocale (or client locale) for inEnumName type."),
    F("ENode_Func_Rand_String", "rand_string", "next_string_rand", kFuncCat_String, "RAND_STRING", kText, 1,
      1, u"inLength", u"Returns the random string of inLength length. "),
    F("ENode_Func_Rand_Binary", "rand_binary", "next_binary_rand", kFuncCat_String, "RAND_BINARY", kText, 1,
      1, u"inLength", u"Returns the random binary data of inLength length. "),
    F("ENode_Func_Rand_RegExp_String", "rand_regexp", nullptr, kFuncCat_String, "RAND_REGEXP", kText, 1, 2,
      u"inPattern [, inRandValue]",
      u"Returns the random string following inPatern. inRandValue is used instead of internal random value "
      u"if "
      u"mentioned."),
    F("ENode_Func_BinaryLeft", "binary_left", nullptr, kFuncCat_String, "BINARY_LEFT", kText, 2, 2,
      u"data, Len", u"Returns the leftmost len bytes from the data in the HEX form."),
    F("ENode_Func_Get_Canonical_TZName", "getcanonicaltimezonename", nullptr, kFuncCat_String,
      "GetCanonicalTimeZoneName", kText, 1, 1, u"inSource_TimeZone_Str",
      u"Returns canonical Time Zone name for inSource_TimeZone_Str."),
    SEQUENCE_FUNCTIONS("String", "String", "string", kFuncCat_String, kText,
                       u"sequence_name, new_string_value"),

    // Trigonometry functions
    F("ENode_Func_Sin", "sin", nullptr, kFuncCat_Trigonometry, "Sin", kDouble, 1, 1, u"X",
      u"Returns the sine of X, where X is given in radians."),
    F("ENode_Func_Cos", "cos", nullptr, kFuncCat_Trigonometry, "Cos", kDouble, 1, 1, u"X",
      u"Returns the cosine of X, where X is given in radians."),
    F("ENode_Func_Tan", "tan", nullptr, kFuncCat_Trigonometry, "Tan", kDouble, 1, 1, u"X",
      u"Returns the tangent of X, where X is given in radians."),
    F("ENode_Func_ASin", "asin", nullptr, kFuncCat_Trigonometry, "ASin", kDouble, 1, 1, u"X",
      u"Returns the arc sine of X, that is, the value whose sine is X. Returns NULL if X is not in the "
      u"range [-1, +1]."),
    F("ENode_Func_ACos", "acos", nullptr, kFuncCat_Trigonometry, "ACos", kDouble, 1, 1, u"X",
      u"Returns the arc cosine of X, that is, the value whose cosine is X. Returns NULL if X is not in "
      u"the range [-1, +1]."),
    F("ENode_Func_ATan", "atan", nullptr, kFuncCat_Trigonometry, "ATan", kDouble, 1, 1, u"X",
      u"Returns the arc tangent of X, that is, the value whose tangent is X. "),
    F("ENode_Func_Sinh", "sinh", nullptr, kFuncCat_Trigonometry, "Sinh", kDouble, 1, 1, u"X",
      u"Returns the hyperbolic sine of X, where X is given in radians."),
    F("ENode_Func_Cosh", "cosh", nullptr, kFuncCat_Trigonometry, "Cosh", kDouble, 1, 1, u"X",
      u"Returns the hyperbolic cosine of X, where X is given in radians."),
    F("ENode_Func_Tanh", "tanh", nullptr, kFuncCat_Trigonometry, "Tanh", kDouble, 1, 1, u"X",
      u"Returns the hyperbolic tangent of X, where X is given in radians."),

    // JSON functions
    F("ENode_Func_JSON_Length", "json_length", nullptr, kFuncCat_JSON, "json_length", kInt, 1, 1, u"inStr",
      u"Returns the number of elements in the outermost JSON array or object. Returns size of array if "
      u"function was successfully completed, otherwise null.\n"),
    F("ENode_Func_JSON_Extract_Path", "json_extract_path", nullptr, kFuncCat_JSON, "json_extract_path", kText,
      2, 3, u"inStr, inPath, inDelimiter = ','", u"Returns JSON value pointed to by inPath"),
    F("ENode_Func_JSON_Typeof", "json_typeof", nullptr, kFuncCat_JSON, "json_typeof", kText, 1, 1, u"inVal",
      u"Returns the type of the outermost JSON value as a text string.Possible types are object, array, "
      u"string, number, boolean, and null."),
    F("ENode_Func_JSON_Format", "json_format", nullptr, kFuncCat_JSON, "json_format", kText, 1, 1, u"inStr",
      u"Formatting JSON text."),
    F("ENode_Func_JSON_Insert", "json_insert", nullptr, kFuncCat_JSON, "json_insert", kText, 3, 4,
      u"inStr, inPath, inNewValue, inDelimiter = ','",
      u"Returns inStr with inNewValue inserted.If inStr section designated by path is in a JSONB array, "
      u"inNewValue will be inserted before target.If inStr section designated by path is in JSONB object, "
      u"inNewValue will be inserted only if target does not exist."),
    F("ENode_Func_JSON_Set", "json_set", nullptr, kFuncCat_JSON, "json_set", kText, 3, 5,
      u"inStr, inPath, inNewValue, flagCreateMissing = TRUE, delimiter = ',' ]",
      u"Set new value in JSON string by path."),
    F("ENode_Func_JSON_Build_Object", "json_build_object", nullptr, kFuncCat_JSON, "json_build_object", kText,
      0, N, u"[inKey1, inValue1,..., inKeyN, inValueN]",
      u"Creates a JSON object from the list of input arguments."),
    F("ENode_Func_JSON_Build_Array", "json_build_array", nullptr, kFuncCat_JSON, "json_build_array", kText, 0,
      N, u"[inValue1,...,inValueN]", u"Creates a JSON array from the list of input arguments."),
    F("ENode_Func_JSON_Object", "json_object", nullptr, kFuncCat_JSON, "json_object", kText, 1, 2,
      u"inArray1 [, inArray2]", u"Creates a JSON object from an array."),

    // Array functions
    F("ENode_Func_Length_Array", "array_length", nullptr, kFuncCat_Array, "array_length", kInt, 1, 1,
      u"inArray", u"Returns the number of elements in the Array."),
    F("ENode_Func_Array_Append", "array_append", nullptr, kFuncCat_Array, "array_append", kArray, 2, 2,
      u"inArray, inNewItem", u"Appends one more item to the inArray and returns this Array."),
    F("ENode_Func_Array_Concat", "array_concat", nullptr, kFuncCat_Array, "array_concat", kArray, 2, 2,
      u"inFirstArray, inSecondArray", u"Concatenate two arrays and returns the resulting Array."),
    F("ENode_Func_Array_Prepend", "array_prepend", nullptr, kFuncCat_Array, "array_prepend", kArray, 2, 2,
      u"inValue, inArray", u"Append an element to the beginning of an array."),
    F("ENode_Func_Array_Position", "array_position", nullptr, kFuncCat_Array, "array_position", kInt, 2, 3,
      u"inArray, inValue, inStartPosition",
      u"Returns the subscript of the first occurrence of the second argument in the array, starting at the "
      u"element indicated by the third argument or at the first element (array must be one-dimensional)"),
    F("ENode_Func_Array_Positions", "array_positions", nullptr, kFuncCat_Array, "array_positions", kArray, 2,
      2, u"inArray, inValue",
      u"Returns an array of subscripts of all occurrences of the second argument in the array given as first "
      u"argument."),
    F("ENode_Func_Array_Contains", "array_contains", nullptr, kFuncCat_Array, "array_contains", kInt, 2, 2,
      u"inArray1, inArray2", u"Returns 1 if inArray1 contains all items of inArray2."),
    F("ENode_Func_Array_Overlap", "array_overlap", nullptr, kFuncCat_Array, "array_overlap", kInt, 2, 2,
      u"inArray1, inArray2", u"Returns 1 if inArray1 contains any items of inArray2."),
    F("ENode_Func_Array_Remove", "array_remove", nullptr, kFuncCat_Array, "array_remove", kArray, 2, 2,
      u"inArray, inValue", u"Remove all elements equal to the given value from the array."),
    F("ENode_Func_Array_Replace", "array_replace", nullptr, kFuncCat_Array, "array_replace", kArray, 3, 3,
      u"inArray, inValue, inNewValue",
      u"Replace each array element equal to the given value with a new value."),
    F("ENode_Func_Array_Set", "array_set", nullptr, kFuncCat_Array, "array_set", kArray, 3, 3,
      u"inArray, inIndex, inNewValue", u"Set array inIndex's element to the given new value."),
    F("ENode_Func_Array_To_String", "array_to_string", nullptr, kFuncCat_Array, "array_to_string", kText, 2,
      3, u"inArray, inDelimiter, inNullString",
      u"Concatenates array elements using supplied delimiter and optional null string."),
    F("ENode_Func_Array_To_JSON", "array_to_json", nullptr, kFuncCat_Array, "array_to_json", kText, 1, 2,
      u"inArray1 [, inFormatBool]", u"Returns the array as a JSON array."),
    F("ENode_Func_JSON_To_Array", "json_to_array", nullptr, kFuncCat_Array, "json_to_array", kArray, 1, 1,
      u"inJSON", u"Build array from JSON."),
    F("ENode_Func_Array_Fill", "array_fill", nullptr, kFuncCat_Array, "array_fill", kArray, 2, 2,
      u"inArray, inValue", u"Fills inArray with supplied value."),
});

#undef SEQUENCE_FUNCTIONS

ClassMakerRegistry<FuncNodeMaker>& ClassMakers() {
  static ClassMakerRegistry<FuncNodeMaker> makers;
  return makers;
}

[[noreturn]] void RefuseMissingClass(char const* className) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, (std::string("Function node ") + className).c_str());
}

template <I_ENode::ResultType kResult>
smart_ptr<I_FuncNode> MakeUserFunction() {
  return smart_ptr<I_FuncNode>(new ENode_Func_UDF(kResult));
}

smart_ptr<I_FuncNode> MakeUnsignedUserFunction() {
  return smart_ptr<I_FuncNode>(new ENode_Func_UDF(I_ENode::kResult_INT, kTypeULLong));
}

}  // namespace

FuncNodeMaker SetFuncClassMaker(std::string_view className, FuncNodeMaker maker) {
  return ClassMakers().Set(className, maker);
}

FuncNodeMaker FindFuncClassMaker(std::string_view className) {
  return ClassMakers().Find(className);
}

std::span<BuiltinFunction const> GetBuiltinFunctions() {
  return kCatalogue;
}

FuncInfo DescribeFunction(char const* displayName, uint32_t category, I_ENode::ResultType resultType,
                          uint16_t minArgs, uint16_t maxArgs, char16_t const* params, char16_t const* help) {
  FuncInfo description;
  description.mName = displayName;
  description.mCategory = category;
  description.mResultTypeName = GetResultTypeName(resultType);
  description.mHelp = String(help);
  description.mMinArgs = minArgs;
  description.mMaxArgs = maxArgs;
  description.mParams = String(params);
  return description;
}

FuncInfo DescribeBuiltin(BuiltinFunction const& function) {
  return DescribeFunction(function.mDisplayName, function.mCategory, function.mResultType, function.mMinArgs,
                          function.mMaxArgs, function.mParams, function.mHelp);
}

FuncInfo DescribeBuiltinClass(std::string_view className) {
  for (BuiltinFunction const& function : kCatalogue)
    if (className == function.mClassName) return DescribeBuiltin(function);
  TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "no catalogue row names the class");
}

smart_ptr<I_FuncNode> MakeBuiltinNode(BuiltinFunction const& function) {
  smart_ptr<I_FuncNode> node;
  if (FuncNodeMaker const maker =
          function.mMaker ? function.mMaker : FindFuncClassMaker(function.mClassName)) {
    node = maker();
  } else if (ENodeMaker const operandMaker = FindENodeMaker(function.mClassName)) {
    // A class the builders make from operands serves the catalogue too,
    // made without operands.
    ENodeMakeRequest request;
    smart_ptr<I_ENode> made = operandMaker(request);
    node = dynamic_cast<I_FuncNode*>(made.get());
    if (!node) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "a catalogue class's maker made no function node");
  } else {
    RefuseMissingClass(function.mClassName);
  }
  node->put_Description(DescribeBuiltin(function));
  return node;
}

void RegisterBuiltinFunctions() {
  for (BuiltinFunction const& function : kCatalogue) {
    MakeFuncDesc entry;
    entry.mCreator = [&function](FactoryContext) { return MakeBuiltinNode(function); };
    entry.mDescription = DescribeBuiltin(function);
    RegisterBuiltinEntry(String(function.mName), entry);
    if (function.mSecondName) RegisterBuiltinEntry(String(function.mSecondName), entry);
  }
}

FuncNodeMaker GetUserFunctionCreatorOfType(uint32_t valueType, I_ENode::ResultType resultType) {
  if (valueType == kTypeULLong && resultType == I_ENode::kResult_INT) return &MakeUnsignedUserFunction;
  return GetUserFunctionCreator(resultType);
}

FuncNodeMaker GetUserFunctionCreator(I_ENode::ResultType resultType) {
  switch (resultType) {
    case I_ENode::kResult_NULL:
      return &MakeUserFunction<I_ENode::kResult_NULL>;
    case I_ENode::kResult_INT:
      return &MakeUserFunction<I_ENode::kResult_INT>;
    case I_ENode::kResult_DOUBLE:
      return &MakeUserFunction<I_ENode::kResult_DOUBLE>;
    case I_ENode::kResult_STRING:
      return &MakeUserFunction<I_ENode::kResult_STRING>;
    case I_ENode::kResult_DATETIME:
      return &MakeUserFunction<I_ENode::kResult_DATETIME>;
    case I_ENode::kResult_DATE:
      return &MakeUserFunction<I_ENode::kResult_DATE>;
    case I_ENode::kResult_TIME:
      return &MakeUserFunction<I_ENode::kResult_TIME>;
    case I_ENode::kResult_MONEY:
      return &MakeUserFunction<I_ENode::kResult_MONEY>;
    case I_ENode::kResult_ARRAY:
      return &MakeUserFunction<I_ENode::kResult_ARRAY>;
    case I_ENode::kResult_VARIANT:
      return &MakeUserFunction<I_ENode::kResult_VARIANT>;
    default:
      return nullptr;
  }
}

}  // namespace tqr
