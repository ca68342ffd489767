#include "zkernel/sql/walker/tree_parser_base.h"

#include <antlr/ANTLRException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <utility>

#include "ZSQL_TreeParserTokenTypes.hpp"
#include "zkernel/catalog/database/function_registry.h"
#include "zkernel/faces/nodes/i_func_node.h"
#include "zkernel/sql/expressions/builders/expression_builders.h"
#include "zkernel/sql/expressions/builders/node_makers.h"
#include "zkernel/sql/expressions/constants/enode_array.h"
#include "zkernel/sql/expressions/constants/enode_const.h"
#include "zkernel/sql/expressions/constants/enode_datetime.h"
#include "zkernel/sql/expressions/constants/enode_number.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/values/core/i_value.h"

namespace tqr::zsql {

namespace {

using T = ZSQL_TreeParserTokenTypes;

bool IsBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Skips white space and one sign; answers whether the sign was a minus.
bool SkipBlanksAndSign(std::string_view text, size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  return negative;
}

bool StartsWithTrueWord(std::string_view text) {
  if (text.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != "true"[i]) return false;
  return true;
}

bool EqualsWord(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

double Decimal(std::string const& text) {
  return std::strtod(text.c_str(), nullptr);
}

ENodePtr Of(std::string_view className, std::vector<ENodePtr> operands, uint32_t code = 0) {
  ENodeMakeRequest request;
  request.mOperands = std::move(operands);
  request.mCode = code;
  return MakeENodeOfClass(className, std::move(request));
}

}  // namespace

// ---- readers

int64_t SignedDecimal(std::string_view text) {
  size_t at = 0;
  bool const negative = SkipBlanksAndSign(text, at);
  // Gathered as a negative number so that the lowest value fits.
  int64_t value = 0;
  bool saturated = false;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    int const digit = text[at] - '0';
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) {
      saturated = true;
      break;
    }
    value = value * 10 - digit;
  }
  if (saturated) return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  if (negative) return value;
  return value == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -value;
}

uint64_t UnsignedDecimal(std::string_view text) {
  size_t at = 0;
  bool const negative = SkipBlanksAndSign(text, at);
  uint64_t value = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    auto const digit = static_cast<uint64_t>(text[at] - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
      value = std::numeric_limits<uint64_t>::max();
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? ~value + 1 : value;
}

uint64_t HexNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) at += 2;
  uint64_t value = 0;
  for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
    if (value >> 60) return std::numeric_limits<uint64_t>::max();
    char const c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
    value = value * 16 + static_cast<uint64_t>(IsDigit(c) ? c - '0' : c - 'a' + 10);
  }
  return value;
}

void ParseUInt64OrTrue(std::string_view text, uint64_t& target) {
  if (StartsWithTrueWord(text)) {
    target = 1;
    return;
  }
  size_t at = 0;
  SkipBlanksAndSign(text, at);
  if (at < text.size() && IsDigit(text[at])) target = UnsignedDecimal(text);
}

int64_t ParseInt64OrTrue(std::string_view text) {
  return StartsWithTrueWord(text) ? 1 : SignedDecimal(text);
}

// ---- walker state

void ZSQL_TreeParserBase::put_NewAlias(std::string_view alias) {
  mNewAlias.assign(alias);
  for (char& c : mNewAlias) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void ZSQL_TreeParserBase::put_OldAlias(std::string_view alias) {
  mOldAlias.assign(alias);
  for (char& c : mOldAlias) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

String ZSQL_TreeParserBase::ToName(std::string const& utf8) {
  std::u16string const text = Utf8ToUtf16(utf8);
  return String(text.data(), static_cast<int>(text.size()));
}

ZSQL_TreeParserBase::DepthGuard::DepthGuard(ZSQL_TreeParserBase& walker) : mWalker(walker) {
  if (mWalker.mDepth >= kMaxDepth) throw antlr::ANTLRException("expression nested too deeply");
  ++mWalker.mDepth;
}

void ZSQL_TreeParserBase::RequireEnd(antlr::RefAST const& position) const {
  if (position && position != ASTNULL) throw antlr::NoViableAltException(position);
}

void ZSQL_TreeParserBase::NotWalkedYet(char const* what) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what);
}

// ---- names

ENodePtr ZSQL_TreeParserBase::MakeStringConstant(std::string const& utf8) {
  return ENodePtr(new ENode_Str(utf8));
}

ENodePtr ZSQL_TreeParserBase::MakeFieldDesc(std::string const& name) {
  return MakeFieldDescForName(ToName(name));
}

ENodePtr ZSQL_TreeParserBase::MakeQualifiedColumn(std::string const& qualifier,
                                                  std::string const& name) const {
  if (mInTrigger) {
    if (!mNewAlias.empty() && EqualsWord(qualifier, mNewAlias)) return MakeTriggerRowColumn(true, name);
    if (!mOldAlias.empty() && EqualsWord(qualifier, mOldAlias)) return MakeTriggerRowColumn(false, name);
  }
  return MakeFieldDescForQualifiedName(ToName(qualifier), ToName(name));
}

ENodePtr ZSQL_TreeParserBase::MakeTriggerRowColumn(bool isNew, std::string const& name) {
  return MakeFieldDescForTriggerRow(isNew, ToName(name));
}

ENodePtr ZSQL_TreeParserBase::MakePathColumn(std::string const& qualifier, std::string const& name,
                                             PathPtr path, uint32_t starKind) {
  if (!path) path = PathPtr(new ArrayOfPathNames());
  return MakeFieldDescForPath(ToName(name), std::move(path), starKind, ToName(qualifier));
}

void ZSQL_TreeParserBase::AddPathName(PathPtr& path, std::string const& name) {
  if (!path) path = PathPtr(new ArrayOfPathNames());
  path->Append(ToName(name));
}

// ---- literals

ENodePtr ZSQL_TreeParserBase::MakeGeneralLiteral(antlr::RefAST const& node) {
  std::string const text = node->getText();
  switch (node->getType()) {
    case T::NODE_CONST_STR:
      return ENodePtr(new ENode_Str(text));
    case T::NODE_CONST_STR_HEX:
      return ENodePtr(new ENode_HexStr(text));
    case T::NODE_CONST_DATE:
      return ENodePtr(new ENode_Date(ToName(text)));
    case T::NODE_CONST_DATETIME:
    case T::NODE_CONST_TIMESTAMP:
      return ENodePtr(new ENode_DateTime(ToName(text)));
    case T::NODE_CONST_TIME:
      return ENodePtr(new ENode_Time(ToName(text)));
    case T::NODE_CONST_BOOLEAN: {
      bool const on =
          !text.empty() && (EqualsWord(text, "true") || EqualsWord(text, "on") || SignedDecimal(text) != 0);
      return ENodePtr(new ENode_Bool(on ? 1 : 0));
    }
    case T::NODE_CONST_INT_BYTE:
      return ENodePtr(new ENode_Byte(int64_t{ToName(text).parseInt()}));
    case T::NODE_CONST_INT_SHORT:
      return ENodePtr(new ENode_Short(SignedDecimal(text)));
    case T::NODE_CONST_INT_USHORT:
      return ENodePtr(new ENode_UShort(UnsignedDecimal(text)));
    case T::NODE_CONST_INT_MEDIUM:
      return ENodePtr(new ENode_Medium(SignedDecimal(text)));
    case T::NODE_CONST_INT_UMEDIUM:
      return ENodePtr(new ENode_UMedium(UnsignedDecimal(text)));
    case T::NODE_CONST_INT_LONG:
      return ENodePtr(new ENode_Long(SignedDecimal(text)));
    case T::NODE_CONST_INT_ULONG:
      return ENodePtr(new ENode_ULong(UnsignedDecimal(text)));
    case T::NODE_CONST_INT_LLONG:
      return ENodePtr(new ENode_LLong(SignedDecimal(text)));
    case T::NODE_CONST_INT_ULLONG:
      return ENodePtr(new ENode_ULLong(UnsignedDecimal(text)));
    case T::NODE_CONST_BINARY_FIXED:
      return ENodePtr(new ENode_FixedBinary(text));
    case T::NODE_CONST_BINARY_VAR:
      return ENodePtr(new ENode_VarBinary(text));
    case T::NODE_CONST_MONEY:
      return ENodePtr(new ENode_Money(Decimal(text)));
    case T::NODE_CONST_BLOB:
      return ENodePtr(new ENode_Blob(text));
    case T::NODE_CONST_BLOB_PICTURE:
      return ENodePtr(new ENode_BlobPicture(text));
    case T::NODE_CONST_BLOB_TEXT:
      return ENodePtr(new ENode_BlobText(text));
    default:
      // The grammar of the rule lets no other token reach here.
      throw antlr::NoViableAltException(node);
  }
}

ENodePtr ZSQL_TreeParserBase::MakeNegativeInteger(std::string const& text) {
  uint64_t const magnitude = StartsWithTrueWord(text) ? 1 : static_cast<uint64_t>(SignedDecimal(text));
  return ENodePtr(new ENode_Int(static_cast<int64_t>(~magnitude + 1)));
}

ENodePtr ZSQL_TreeParserBase::MakeNegativeDouble(std::string const& text) {
  return ENodePtr(new ENode_Double(-Decimal(text)));
}

ENodePtr ZSQL_TreeParserBase::MakeUnsignedInteger(std::string const& text) {
  return ENodePtr(new ENode_UInt(StartsWithTrueWord(text) ? 1 : UnsignedDecimal(text)));
}

ENodePtr ZSQL_TreeParserBase::MakeDouble(std::string const& text) {
  return ENodePtr(new ENode_Double(Decimal(text)));
}

ENodePtr ZSQL_TreeParserBase::MakeHexNumber(std::string const& text) {
  return ENodePtr(new ENode_Int(static_cast<int64_t>(HexNumber(text))));
}

ENodePtr ZSQL_TreeParserBase::MakeBooleanConstant(int truth) {
  ENodePtr node(new ENode_Bool(truth == 1 ? 1 : 0));
  if (truth == 2) node->SetNull();
  return node;
}

ENodePtr ZSQL_TreeParserBase::MakeTruthValue(int truth) {
  return Of("ENode_Truth_Value", {}, static_cast<uint32_t>(truth));
}

ENodePtr ZSQL_TreeParserBase::MakeSpecialValue(int tokenType) {
  switch (tokenType) {
    case T::LITERAL_current_user:
      return ENodePtr(new ENode_Current_User());
    case T::LITERAL_session_user:
      return ENodePtr(new ENode_Session_User());
    case T::LITERAL_system_user:
      return ENodePtr(new ENode_System_User());
    case T::LITERAL_user:
      return ENodePtr(new ENode_User());
    default:
      return ENodePtr(new ENode_Value());
  }
}

// ---- data types

TypeDefPtr ZSQL_TreeParserBase::NewTypeDef() {
  return TypeDefPtr(new ENode_TypeDef());
}

uint16_t ZSQL_TreeParserBase::Low16(std::string const& text) {
  return static_cast<uint16_t>(static_cast<uint64_t>(SignedDecimal(text)) & 0xFFFF);
}

// ---- value expressions

ENodePtr ZSQL_TreeParserBase::MakeBinary(int32_t operation, ENodePtr left, ENodePtr right) {
  return MakeBinaryFuncNode(static_cast<FuncOpKind>(operation), std::move(left), std::move(right));
}

ENodePtr ZSQL_TreeParserBase::MakeNegation(ENodePtr operand) {
  return MakeUnaryFuncNode(kFuncOp_Neg, std::move(operand));
}

ENodePtr ZSQL_TreeParserBase::MakeCast(ENodePtr value, TypeDefPtr type) {
  return Of("ENode_Func_Cast", {std::move(value), ENodePtr(type)});
}

ENodePtr ZSQL_TreeParserBase::MakeArrayElement(ENodePtr base, ENodePtr index) {
  return Of("ENode_Array_Element", {std::move(base), std::move(index)});
}

ENodePtr ZSQL_TreeParserBase::MakeFunctionCall(std::string const& name, ENodeArrayPtr arguments) const {
  smart_ptr<I_FuncNode> node =
      MakeFuncByName(std::move(arguments), smart_ptr<I_Database>(mDatabase), name.c_str());
  return ENodePtr(static_cast<I_ENode*>(node->QueryInterface(I_ENode::kInterfaceId)));
}

ENodeArrayPtr ZSQL_TreeParserBase::NewArray() {
  return ENodeArrayPtr(new ArrayOfENodes());
}

ENodePtr ZSQL_TreeParserBase::MakeArray(ENodeArrayPtr elements) {
  return ENodePtr(new ENode_Array(std::move(elements)));
}

ENodePtr ZSQL_TreeParserBase::MakeNull() {
  return ENodePtr(new ENode_Null());
}

ENodePtr ZSQL_TreeParserBase::MakeDefault() {
  return ENodePtr(new ENode_Default());
}

// ---- conditions

ENodePtr ZSQL_TreeParserBase::MakeAndOr(bool isOr, ENodeArrayPtr members) {
  if (members->get_Count() == 1) return members->get_ItemAt(1);
  std::vector<ENodePtr> operands;
  operands.reserve(members->get_Count());
  for (uint32_t i = 1; i <= members->get_Count(); ++i) operands.push_back(members->get_ItemAt(i));
  return Of(isOr ? "ENode_Pred_Or" : "ENode_Pred_And", std::move(operands));
}

ENodePtr ZSQL_TreeParserBase::MakeNot(ENodePtr operand) {
  return Of("ENode_Pred_Not", {std::move(operand)});
}

ENodePtr ZSQL_TreeParserBase::MakeTest(ENodePtr tested, ENodePtr comparand) {
  return Of("ENode_Pred_Test", {std::move(tested), std::move(comparand)});
}

ENodePtr ZSQL_TreeParserBase::MakeCondition(ENodePtr value) {
  return MakePredExpr(std::move(value));
}

}  // namespace tqr::zsql
