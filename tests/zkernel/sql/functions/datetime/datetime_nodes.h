// Test support for the date and time functions: a database whose date-time
// format the test chooses, date, time and date-time constants from their
// parts, argument nodes that vary by record, calls preprocessed as a
// statement prepares them, and packed results written out as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "support/fake_schema.h"
#include "support/kernel_environment.h"
#include "support/literal_nodes.h"
#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_datetime.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/functions/datetime/enode_func_datetime.h"
#include "zshared/values/date/date_time_encoding.h"
#include "zshared/values/date/i_value_date.h"
#include "zshared/values/datetime/i_value_datetime.h"
#include "zshared/values/registry/value_registry.h"
#include "zshared/values/time/i_value_time.h"

namespace tqr::test {

// A database whose date order, separators and week start the test chooses.
class FormatDatabase final : public FakeDatabase {
 public:
  explicit FormatDatabase(EDateFormat order = kYMD, char16_t dateSep = u'-', bool weeksFromMonday = false)
      : FakeDatabase(u"datetime_formats") {
    mFormat.DateFormat = order;
    mFormat.DateSep = dateSep;
    mFormat.TimeSep = u':';
    mFormat.Reserved1 = weeksFromMonday ? 1 : 0;
  }
  DTFormat* get_DTFormat() const override { return &mFormat; }

 private:
  mutable DTFormat mFormat;
};

inline std::string Utf8Of(String const& text) {
  return text.isEmpty() ? std::string() : std::string(text.getBufferUtf8());
}

inline smart_ptr<I_ENode> DateNode(int32_t year, uint16_t month, uint16_t day) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeDate, internal::kValueNullable));
  static_cast<I_ValueDate*>(value->QueryInterface(kIID_ValueDate))->put_Date(year, month, day);
  value->put_IsNull(false);
  return smart_ptr<I_ENode>(new ENode_Date(*value));
}

inline smart_ptr<I_ENode> TimeNode(uint16_t hour, uint16_t minute, uint16_t second,
                                   uint16_t millisecond = 0) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeTime, internal::kValueNullable));
  static_cast<I_ValueTime*>(value->QueryInterface(kIID_ValueTime))
      ->put_Time(hour, minute, second, millisecond);
  value->put_IsNull(false);
  return smart_ptr<I_ENode>(new ENode_Time(*value));
}

inline smart_ptr<I_ENode> DateTimeNode(int32_t year, uint16_t month, uint16_t day, uint16_t hour = 0,
                                       uint16_t minute = 0, uint16_t second = 0, uint16_t millisecond = 0) {
  smart_ptr<I_Value> value(internal::CreateValue(kTypeDateTime, internal::kValueNullable));
  static_cast<I_ValueDateTime*>(value->QueryInterface(kIID_ValueDateTime))
      ->put_DateTime(year, month, day, hour, minute, second, millisecond);
  value->put_IsNull(false);
  return smart_ptr<I_ENode>(new ENode_DateTime(*value));
}

// Answers what the node of the current row answers (rows set by the test),
// as a value of each record: the functions then take their per-call paths.
class RowNode final : public ENode {
 public:
  explicit RowNode(std::initializer_list<smart_ptr<I_ENode>> rows) : ENode(kENode_Plain) {
    for (smart_ptr<I_ENode> const& row : rows) mRows.push_back(row);
    for (smart_ptr<I_ENode> const& row : mRows)
      if (row->get_ResultType() != kResult_NULL) mResultType = row->get_ResultType();
  }
  RowNode(RowNode const&) = default;
  smart_ptr<I_Node> Clone() const override { return smart_ptr<I_Node>(new RowNode(*this)); }

  int32_t get_Stability() const override { return kStability_PerRecord; }
  // Records count from 1; record 0 reads row 1.
  int32_t get_Long(uint32_t record) override { return Took(Row(record).get_Long(0), record); }
  int64_t get_LLong(uint32_t record) override { return Took(Row(record).get_LLong(0), record); }
  double get_Double(uint32_t record) override { return Took(Row(record).get_Double(0), record); }
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override {
    return Took(Row(record).CopyString(0, buffer, capacity), record);
  }
  String get_String(uint32_t record, int32_t maxLength) override {
    return Took(Row(record).get_String(0, maxLength), record);
  }
  int32_t CalcStringLength(uint32_t) override { return 24; }

 private:
  I_ENode& Row(uint32_t record) { return *mRows.at(record == 0 ? 0 : record - 1); }
  template <class T>
  T Took(T value, uint32_t record) {
    mIsNull = Row(record).get_IsNull();
    return value;
  }
  std::vector<smart_ptr<I_ENode>> mRows;
};

inline smart_ptr<I_ENode> Rows(std::initializer_list<smart_ptr<I_ENode>> rows) {
  return smart_ptr<I_ENode>(new RowNode(rows));
}

// A node of the class over the arguments, preprocessed for the database.
template <class Node>
smart_ptr<Node> Prepared(I_Database* database, std::initializer_list<smart_ptr<I_ENode>> arguments,
                         Node* made = nullptr) {
  smart_ptr<Node> node(made ? made : new Node());
  for (smart_ptr<I_ENode> const& argument : arguments) node->AddArgument(argument);
  Environment environment(smart_ptr<I_Database>(database), nullptr, nullptr);
  EXPECT_EQ(node->Preprocess(&environment), nullptr) << "date functions are never replaced";
  return node;
}

inline std::string ShowDate(int32_t packed) {
  DateEncoded const date{packed};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", date.year(), date.month(), date.day());
  return text;
}

inline std::string ShowTime(uint32_t packed) {
  TimeEncoded const time{packed};
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", time.hour(), time.minute(), time.second(),
                time.millisecond());
  return text;
}

inline std::string ShowDateTime(int64_t packed) {
  DateTimeEncoded const value{packed};
  return ShowDate(value.date().encoded) + " " + ShowTime(value.time().encoded);
}

// The node's value for the record by its result type, "NULL" for NULL; a
// NULL must read as the number 0.
inline std::string Shown(I_ENode& node, uint32_t record = 0) {
  switch (node.get_ResultType()) {
    case I_ENode::kResult_DATETIME: {
      int64_t const packed = node.get_LLong(record);
      if (!node.get_IsNull()) return ShowDateTime(packed);
      EXPECT_EQ(packed, 0);
      return "NULL";
    }
    case I_ENode::kResult_DATE: {
      int32_t const packed = node.get_Long(record);
      if (!node.get_IsNull()) return ShowDate(packed);
      EXPECT_EQ(packed, 0);
      return "NULL";
    }
    case I_ENode::kResult_TIME: {
      auto const packed = static_cast<uint32_t>(node.get_Long(record));
      if (!node.get_IsNull()) return ShowTime(packed);
      EXPECT_EQ(packed, 0u);
      return "NULL";
    }
    case I_ENode::kResult_STRING: {
      String const text = node.get_String(record, -1);
      if (!node.get_IsNull()) return Utf8Of(text);
      EXPECT_TRUE(text.isEmpty());
      return "NULL";
    }
    default: {
      int64_t const number = node.get_LLong(record);
      if (!node.get_IsNull()) return std::to_string(number);
      EXPECT_EQ(number, 0);
      return "NULL";
    }
  }
}

}  // namespace tqr::test
