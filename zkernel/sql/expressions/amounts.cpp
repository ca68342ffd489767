#include "zkernel/sql/expressions/amounts.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/enode.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/errors/sql_exception.h"
#include "zshared/values/money/value_money.h"

namespace tqr {

namespace {

[[noreturn]] void ThrowBeyondAmounts() {
  throw zsql::xDataSQLError(ERR_NUMERIC_VALUE_OUT_OF_RANGE);
}

// The amount a text of digits spells, as a MONEY value reads it.
int64_t AmountOfText(String const& text) {
  Value_money money;
  try {
    money.put_String(text);
  } catch (xValueError const&) {
    ThrowBeyondAmounts();
  }
  return AmountInValue(money);
}

}  // namespace

int64_t AmountOfDouble(double number) {
  Value_money money;
  try {
    money.put_Double(number);
  } catch (xValueError const&) {
    // The money value refuses nothing but an amount out of its range.
    ThrowBeyondAmounts();
  }
  return AmountInValue(money);
}

namespace {

ENode_Double const* AnyDecimalLiteral(I_ENode const& node) {
  auto const* literal = dynamic_cast<ENode_Double const*>(&node);
  return literal && !literal->get_Literal().isEmpty() ? literal : nullptr;
}

// A literal of at most four decimals and no exponent, which is an amount as
// it stands; one of more decimals is computed with as the real it is.
ENode_Double const* DecimalLiteral(I_ENode const& node) {
  ENode_Double const* literal = AnyDecimalLiteral(node);
  if (!literal) return nullptr;
  std::u16string_view const text = literal->get_Literal().view();
  if (text.find_first_of(u"eExX") != std::u16string_view::npos) return nullptr;
  size_t const point = text.find(u'.');
  return point == std::u16string_view::npos || text.size() - point - 1 <= 4 ? literal : nullptr;
}

AmountNode* DecimalNode(I_ENode& node) {
  auto* exact = dynamic_cast<AmountNode*>(&node);
  return exact && exact->get_IsDecimal() ? exact : nullptr;
}

}  // namespace

bool IsDecimalLiteral(I_ENode const& node) {
  return AnyDecimalLiteral(node) != nullptr;
}

bool ReadsAsAmount(I_ENode const& node) {
  switch (node.get_ResultType()) {
    case I_ENode::kResult_MONEY:
    case I_ENode::kResult_INT:
      return true;
    case I_ENode::kResult_DOUBLE:
      return DecimalLiteral(node) || DecimalNode(const_cast<I_ENode&>(node));
    default:
      return false;
  }
}

int64_t AmountOf(I_ENode& node, uint32_t record) {
  switch (node.get_ResultType()) {
    case I_ENode::kResult_MONEY:
      if (auto* exact = dynamic_cast<AmountNode*>(&node)) return exact->get_Amount(record);
      break;
    case I_ENode::kResult_INT: {
      int64_t const number = node.get_LLong(record);
      if (node.get_IsNull()) return 0;
      int64_t amount = 0;
      if ((number < 0 && IsUnsigned64(node)) || __builtin_mul_overflow(number, kMoneyScale, &amount))
        ThrowBeyondAmounts();
      return amount;
    }
    case I_ENode::kResult_DOUBLE:
      if (AmountNode* decimal = DecimalNode(node)) return decimal->get_Amount(record);
      if (auto* negation = dynamic_cast<AmountNode*>(&node);
          negation && negation->get_NegatesDecimalLiteral()) {
        node.get_Double(record);
        return node.get_IsNull() ? 0 : NegatedAmountOf(*node.get_Arg(1), record);
      }
      // A decimal literal is read from its digits, as a text is.
      if (ENode_Double const* literal = AnyDecimalLiteral(node)) {
        node.get_Double(record);
        return node.get_IsNull() ? 0 : AmountOfText(literal->get_Literal());
      }
      break;
    default:
      break;
  }
  double const number = node.get_Double(record);
  return node.get_IsNull() ? 0 : AmountOfDouble(number);
}

namespace {

// The count of ten-thousandths a decimal literal spells, in 128 bits; none
// for one too long for them.
std::optional<__int128> WideAmountOfText(std::u16string_view text, bool negate) {
  size_t i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negate = negate != (text[i++] == u'-');
  constexpr int kMostDigits = 30;
  __int128 whole = 0;
  int digits = 0;
  for (; i < text.size() && text[i] != u'.'; ++i, ++digits) {
    if (text[i] < u'0' || text[i] > u'9' || digits == kMostDigits) return std::nullopt;
    whole = whole * 10 + (text[i] - u'0');
  }
  __int128 fraction = 0;
  __int128 scale = kMoneyScale;
  for (i = i < text.size() ? i + 1 : i; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9' || scale == 1) return std::nullopt;
    scale /= 10;
    fraction += (text[i] - u'0') * scale;
  }
  __int128 const amount = whole * kMoneyScale + fraction;
  return negate ? -amount : amount;
}

}  // namespace

__int128 WideAmountOf(I_ENode& node, uint32_t record) {
  if (node.get_ResultType() == I_ENode::kResult_DOUBLE) {
    // A decimal literal beyond the amounts' range still compares, as a
    // whole number does, by the count it spells.
    auto* negation = dynamic_cast<AmountNode*>(&node);
    bool const negated = negation && negation->get_NegatesDecimalLiteral();
    I_ENode* const written = negated ? node.get_Arg(1) : (DecimalNode(node) ? nullptr : &node);
    ENode_Double const* literal = written ? AnyDecimalLiteral(*written) : nullptr;
    std::optional<__int128> const amount =
        literal ? WideAmountOfText(literal->get_Literal().view(), negated) : std::nullopt;
    if (amount) {
      node.get_Double(record);
      return node.get_IsNull() ? 0 : *amount;
    }
  }
  if (node.get_ResultType() != I_ENode::kResult_INT) return AmountOf(node, record);
  int64_t const number = node.get_LLong(record);
  if (node.get_IsNull()) return 0;
  __int128 const whole = number < 0 && IsUnsigned64(node)
                             ? static_cast<__int128>(static_cast<uint64_t>(number))
                             : static_cast<__int128>(number);
  return whole * kMoneyScale;
}

bool AmountOfPlainText(std::u16string_view text, int64_t& amount) {
  auto const blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  size_t first = 0;
  size_t end = text.size();
  while (first < end && blank(text[first])) ++first;
  while (end > first && blank(text[end - 1])) --end;
  size_t i = first;
  if (i < end && (text[i] == u'+' || text[i] == u'-')) ++i;
  size_t digits = 0;
  size_t decimals = 0;
  bool point = false;
  for (; i < end; ++i) {
    if (text[i] >= u'0' && text[i] <= u'9') {
      ++digits;
      if (point) ++decimals;
    } else if (text[i] == u'.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || decimals > 4) return false;
  Value_money money;
  try {
    money.put_String(String(text.data() + first, text.data() + end));
  } catch (xValueError const&) {
    return false;
  }
  amount = AmountInValue(money);
  return true;
}

bool ReadsAsAmountOrText(I_ENode const& node) {
  return node.get_ResultType() == I_ENode::kResult_STRING || ReadsAsAmount(node);
}

__int128 WideAmountOrTextOf(I_ENode& node, uint32_t record, bool& exact) {
  if (node.get_ResultType() != I_ENode::kResult_STRING) return WideAmountOf(node, record);
  String const text = node.get_String(record, -1);
  int64_t amount = 0;
  if (node.get_IsNull()) return 0;
  if (AmountOfPlainText(text.view(), amount)) return amount;
  exact = false;
  return 0;
}

double RealOfWideAmount(__int128 amount) {
  return static_cast<double>(amount / kMoneyScale) + static_cast<double>(amount % kMoneyScale) / 10000.0;
}

int64_t NegatedAmountOf(I_ENode& node, uint32_t record) {
  if (ENode_Double const* literal = AnyDecimalLiteral(node); literal && !DecimalNode(node)) {
    node.get_Double(record);
    if (node.get_IsNull()) return 0;
    String const& text = literal->get_Literal();
    std::u16string_view const digits = text.view();
    return AmountOfText(!digits.empty() && digits.front() == u'-'
                            ? String(digits.data() + 1, digits.data() + digits.size())
                            : String(u"-") + text);
  }
  int64_t const amount = AmountOf(node, record);
  if (node.get_IsNull()) return 0;
  if (amount == INT64_MIN) ThrowBeyondAmounts();
  return -amount;
}

int64_t RoundedAmount(int64_t amount) {
  int64_t const whole = amount / kMoneyScale;
  int64_t const rest = amount % kMoneyScale;
  if (rest >= kMoneyScale / 2) return whole + 1;
  if (rest <= -kMoneyScale / 2) return whole - 1;
  return whole;
}

int64_t AmountOfNumber(I_Value const& value) {
  return value.get_Category() == VALUE_CATEGORY::Money ? AmountInValue(value)
                                                       : AmountOfDouble(value.get_Double());
}

int64_t AmountInValue(I_Value const& money) {
  char bytes[sizeof(int64_t)];
  money.ToBinaryRepresentation(bytes);
  int64_t amount = 0;
  std::memcpy(&amount, bytes, sizeof amount);
  return amount;
}

void PutAmount(I_Value& money, int64_t amount) {
  char bytes[sizeof(int64_t)];
  std::memcpy(bytes, &amount, sizeof amount);
  money.FromBinaryRepresentation(bytes);
}

}  // namespace tqr
