// Date, time and date-time constants, and CURRENT_TIMESTAMP. A literal keeps
// its text and is parsed with the date-time format of a database: at once
// when it is made for one, else at every preprocessing. A constant made from
// a value keeps a format of its own, the value's.
#pragma once

#include <cstdint>
#include <memory>

#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zshared/foundation/enums/dt_format.h"

namespace tqr {

class I_Database;

class ENode_DateTime_Imp : public ENode_Const {
 public:
  // The own format when there is one, else the database's format; without a
  // database the thread's current database is taken and kept. Null when
  // neither exists.
  DTFormat const* get_DTFormat() const override;

  // The packed value that get_LLong gives, as a real: a DATE read as a real
  // is the number its integer reading and a DATE column give, not NULL.
  double get_Double(uint32_t record) override;
  // The value in the text form of the format.
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;
  int32_t CalcStringLength(uint32_t record) override;

  // Parses the literal with the environment's database.
  smart_ptr<I_ENode> Preprocess_alg(Environment* environment) override;
  // Drops the own format and parses the literal with the database given,
  // else the thread's current one. A text that does not parse throws the
  // conversion's xValueError.
  void ParseWith(I_Database* database);

  String const& get_Text() const { return mText; }
  void PrintSelf(I_OStream& stream) override;

 protected:
  // From a value: its text, and its own format when it offers a calendar face.
  ENode_DateTime_Imp(I_Value const& value, ResultType result, uint32_t valueType);
  // From a literal; parsed at once when a database is given.
  ENode_DateTime_Imp(String text, ResultType result, uint32_t valueType);
  ENode_DateTime_Imp(ENode_DateTime_Imp const& other);

  // The format the text forms use: get_DTFormat, else the locale's.
  DTFormat const& Format() const;
  // The packed value in the text form of the format.
  String Render() const;
  // The packed field(s) from a text, with the format.
  virtual void Parse(String const& text, DTFormat const& format) = 0;
  // What Assign reads of another node: its text and, when the node
  // qualifies, a copy of its format. Null when the node is NULL, which then
  // marks this constant NULL.
  struct Source {
    String text;
    std::unique_ptr<DTFormat> format;
    ResultType result;
  };
  std::unique_ptr<Source> ReadSource(smart_ptr<I_ENode> const& node, bool anyFormat);
  // The format the source's text is parsed with.
  DTFormat const& FormatFor(Source const& source) const;
  // Takes the source's text and format once its value has been parsed, so
  // that a text that does not parse leaves the constant as it was.
  void Commit(Source& source);

  String mText;
  // Set when the constant came from a value or took another node's format:
  // its packed value is then exact and preprocessing leaves it alone.
  std::unique_ptr<DTFormat> mFormat;
  mutable I_Database* mDatabase = nullptr;
  // The packed date and time words; each class reads the ones it holds.
  int32_t mDate = 0;
  uint32_t mTime = 0;
};

class ENode_Date final : public ENode_DateTime_Imp {
 public:
  // The value's packed date (get_Long).
  explicit ENode_Date(I_Value const& value);
  explicit ENode_Date(String text, I_Database* database = nullptr);
  // An 8-bit literal of the SQL text, in the default encoding; parsed at
  // preprocessing.
  explicit ENode_Date(char const* text) : ENode_Date(String(text)) {}
  smart_ptr<I_Node> Clone() const override { return new ENode_Date(*this); }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  // A DATETIME node gives its date, a TIME node the date 0.
  void Assign(smart_ptr<I_ENode> node) override;
  smart_ptr<I_Value> get_Value() override;

 private:
  ENode_Date(ENode_Date const&) = default;
  void Parse(String const& text, DTFormat const& format) override;
};

class ENode_Time final : public ENode_DateTime_Imp {
 public:
  // The value's packed time (get_ULong).
  explicit ENode_Time(I_Value const& value);
  explicit ENode_Time(String text, I_Database* database = nullptr);
  // An 8-bit literal of the SQL text, in the default encoding; parsed at
  // preprocessing.
  explicit ENode_Time(char const* text) : ENode_Time(String(text)) {}
  smart_ptr<I_Node> Clone() const override { return new ENode_Time(*this); }

  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  // A DATETIME node gives its time, a DATE node the time 0.
  void Assign(smart_ptr<I_ENode> node) override;
  smart_ptr<I_Value> get_Value() override;

 private:
  ENode_Time(ENode_Time const&) = default;
  void Parse(String const& text, DTFormat const& format) override;
};

class ENode_DateTime final : public ENode_DateTime_Imp {
 public:
  // The value's packed date-time (get_LLong), date in the high word.
  explicit ENode_DateTime(I_Value const& value);
  explicit ENode_DateTime(String text, I_Database* database = nullptr);
  // An 8-bit literal of the SQL text, in the default encoding; parsed at
  // preprocessing.
  explicit ENode_DateTime(char const* text) : ENode_DateTime(String(text)) {}
  smart_ptr<I_Node> Clone() const override { return new ENode_DateTime(*this); }

  // The time word.
  int32_t get_Long(uint32_t record) override;
  int64_t get_LLong(uint32_t record) override;
  // A DATE node gives the date at time 0, a TIME node the time at date 0.
  void Assign(smart_ptr<I_ENode> node) override;
  smart_ptr<I_Value> get_Value() override;

 private:
  ENode_DateTime(ENode_DateTime const&) = default;
  void Parse(String const& text, DTFormat const& format) override;
};

// CURRENT_TIMESTAMP: the current date-time at every read of get_LLong (the
// only getter it answers). It carries the NOW function node that the SQL
// layer reads it through, cloned with the tree.
class ENode_Current_TimeStamp final : public ENode_Const {
 public:
  // Makes its NOW node through the node makers; while the kernel has no NOW
  // class the constant holds none and still gives the time.
  ENode_Current_TimeStamp();
  explicit ENode_Current_TimeStamp(smart_ptr<I_ENode> now);
  smart_ptr<I_Node> Clone() const override;

  // Leaves the is-NULL flag as it was.
  int64_t get_LLong(uint32_t record) override;
  I_ENode* get_NowNode() const { return mNow.get(); }
  void PrintSelf(I_OStream& stream) override;

 private:
  ENode_Current_TimeStamp(ENode_Current_TimeStamp const&) = default;

  smart_ptr<I_ENode> mNow;
};

}  // namespace tqr
