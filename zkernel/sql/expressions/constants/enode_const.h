// Constant nodes: leaf expression nodes that hold a value and answer every
// getter from it. Literals of SQL text, values turned into expressions, the
// placeholders the SQL layer interprets (USER, VALUE, DEFAULT, intervals),
// CURRENT_USER and the error state of the SQL layer are all constants.
// Constants change only through Assign, the put_ setters and SetNull, which
// variables and the error handling use to store a new value in place.
#pragma once

#include <cstdint>

#include "zkernel/sql/expressions/enode.h"
#include "zkernel/text/calendar/calendar_facilities.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr {

class ENode_Const : public ENode {
 public:
  int32_t get_Stability() const override { return mStability; }
  void put_Stability(int32_t stability) { mStability = stability; }
  // A constant that its owner fills again between evaluations (an IN
  // parameter's value) has no length of its own that lasts.
  void put_Refilled() { mRefilled = true; }
  int32_t get_StringKind() override { return mRefilled ? kStringKind_Variable : ENode::get_StringKind(); }

  // Constants print through PrintSelf, one line.
  void Print(I_OStream& stream) override { PrintSelf(stream); }
  // The one-line text form; the base writes nothing.
  virtual void PrintSelf(I_OStream&) {}

  void SetNull() override { mIsNull = true; }
  // The constant's value inside a nullable variant; a constant whose value is
  // a variant already answers that variant.
  smart_ptr<I_Value> get_Variant(uint32_t record) override;

 protected:
  explicit ENode_Const(ENodeType type) : ENode(type) {}
  ENode_Const(ENode_Const const&) = default;

  // min(length, capacity) units of the text and a terminating zero; answers
  // the end. A null buffer or a negative capacity copies nothing.
  static char16_t* CopyUnits(char16_t const* text, int32_t length, char16_t* buffer, int32_t capacity);
  // The first maxLength units (all of them when maxLength is negative or larger).
  static String FirstUnits(String const& text, int32_t maxLength);

  int32_t mStability = kStability_Constant;
  bool mRefilled = false;
};

// The NULL literal.
class ENode_Null final : public ENode_Const {
 public:
  ENode_Null() : ENode_Const(kENode_Plain) { mIsNull = true; }
  smart_ptr<I_Node> Clone() const override { return new ENode_Null(*this); }

  int32_t get_SpecialKind() const override { return kSpecial_NullLiteral; }
  String get_String(uint32_t record, int32_t maxLength) override;
  // A nullable Long, NULL.
  smart_ptr<I_Value> get_Value() override;
  void PrintSelf(I_OStream& stream) override;

 private:
  ENode_Null(ENode_Null const&) = default;
};

// Keywords that carry no value of their own: the SQL layer replaces or
// interprets them (DEFAULT in INSERT, VALUE in type checks). Every getter is
// the base one.
class ENode_Placeholder : public ENode_Const {
 public:
  void PrintSelf(I_OStream& stream) override;

 protected:
  ENode_Placeholder(ENodeType type, char const* text) : ENode_Const(type), mText(text) {}
  ENode_Placeholder(ENode_Placeholder const&) = default;

 private:
  char const* mText;
};

class ENode_User final : public ENode_Placeholder {
 public:
  ENode_User() : ENode_Placeholder(kENode_Plain, "User") {}
  smart_ptr<I_Node> Clone() const override { return new ENode_User(*this); }

 private:
  ENode_User(ENode_User const&) = default;
};

class ENode_Session_User final : public ENode_Placeholder {
 public:
  ENode_Session_User() : ENode_Placeholder(kENode_Plain, "Session_User") {}
  smart_ptr<I_Node> Clone() const override { return new ENode_Session_User(*this); }

 private:
  ENode_Session_User(ENode_Session_User const&) = default;
};

class ENode_System_User final : public ENode_Placeholder {
 public:
  ENode_System_User() : ENode_Placeholder(kENode_Plain, "System_User") {}
  smart_ptr<I_Node> Clone() const override { return new ENode_System_User(*this); }

 private:
  ENode_System_User(ENode_System_User const&) = default;
};

class ENode_Value final : public ENode_Placeholder {
 public:
  ENode_Value() : ENode_Placeholder(kENode_Plain, "Value") {}
  smart_ptr<I_Node> Clone() const override { return new ENode_Value(*this); }

 private:
  ENode_Value(ENode_Value const&) = default;
};

class ENode_Default final : public ENode_Placeholder {
 public:
  ENode_Default() : ENode_Placeholder(kENode_Plain, "Default") {}
  smart_ptr<I_Node> Clone() const override { return new ENode_Default(*this); }
  int32_t get_SpecialKind() const override { return kSpecial_Default; }

 private:
  ENode_Default(ENode_Default const&) = default;
};

// The user name of the calling connection, fixed for one statement.
class ENode_Current_User final : public ENode_Placeholder {
 public:
  ENode_Current_User() : ENode_Placeholder(kENode_IntConst, "Current_User") {
    mStability = kStability_PerStatement;
  }
  smart_ptr<I_Node> Clone() const override { return new ENode_Current_User(*this); }

  // Without a client handler (the kernel used locally): xConnectionError
  // ERR_CONNECTION_OPERATION_NOT_ALLOWED "CURRENT USER".
  char16_t* CopyString(uint32_t record, char16_t* buffer, int32_t capacity) override;
  String get_String(uint32_t record, int32_t maxLength) override;

 private:
  ENode_Current_User(ENode_Current_User const&) = default;
};

// An amount of a time unit, read by date arithmetic; it has no value itself.
class ENode_TimeInterval final : public ENode_Const {
 public:
  ENode_TimeInterval(uint16_t amount, ETimeIntervalType unit)
      : ENode_Const(kENode_Plain), mAmount(amount), mUnit(unit) {}
  smart_ptr<I_Node> Clone() const override { return new ENode_TimeInterval(*this); }

  uint16_t get_Amount() const { return mAmount; }
  ETimeIntervalType get_Unit() const { return mUnit; }
  void PrintSelf(I_OStream& stream) override;

 private:
  ENode_TimeInterval(ENode_TimeInterval const&) = default;

  uint16_t mAmount;
  ETimeIntervalType mUnit;
};

// The last exception of the SQL layer's error handling, read as a POINTER:
// get_LLong answers the address of the held copy.
class ENode_Exception final : public ENode_Const {
 public:
  explicit ENode_Exception(xException const& exception);
  smart_ptr<I_Node> Clone() const override { return new ENode_Exception(*this); }

  ResultType get_ResultType() const override { return kResult_POINTER; }
  int64_t get_LLong(uint32_t record) override;
  // Takes the exception a POINTER node points at; any other result type
  // throws xInternalError ERR_INTERNAL_ERROR.
  void Assign(smart_ptr<I_ENode> node) override;
  xException const& get_Exception() const { return mException; }

 private:
  ENode_Exception(ENode_Exception const&) = default;

  xException mException;
};

}  // namespace tqr
