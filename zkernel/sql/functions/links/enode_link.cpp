#include "zkernel/sql/functions/links/enode_link.h"

#include <algorithm>
#include <string>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/links/link_faces.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/fields/field_node.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/values/sets/i_set.h"

namespace tqr {

namespace {

constexpr char16_t const* kCountHelp =
    u"Returns the count of records linked to a record of the table TABLE_NAME by link with name LINK_NAME. "
    u"It never returns NULL";

// The parser's unresolved name at that position, or null.
ENode_Field_Desc* NameAt(ENode_Func const& node, uint32_t position) {
  return dynamic_cast<ENode_Field_Desc*>(node.get_Arg(position));
}

[[noreturn]] void WrongParam(ENode_Func const& node, uint32_t position) {
  throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, node.get_DisplayName(), std::to_string(position).c_str());
}

// ASCII letters compared without case.
bool IsWord(String const& text, char const* word) {
  int32_t const length = text.length();
  int32_t i = 0;
  for (; i < length && word[i] != 0; ++i) {
    char16_t unit = text.c_str()[i];
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    if (unit != static_cast<char16_t>(word[i])) return false;
  }
  return i == length && word[i] == 0;
}

}  // namespace

// ---- the carrier and the base

ENode_Link::ENode_Link() = default;

ENode_Link::ENode_Link(smart_ptr<I_Link> link) : mLink(std::move(link)), mIsCarrier(true) {
  Describe("LINK", kFuncCat_Link, 1, 2, u"arg_table_name [, arg_link_name]", u"");
  if (mLink) {
    mSourceTable = LinkTableOf(*mLink, 1);
    mTargetTable = LinkTableOf(*mLink, 2);
  }
}

ENode_Link::ENode_Link(ENode_Link const& other)
    : I_Unknown(other),
      ENode_Func(other),
      mRecursionDirection(other.mRecursionDirection),
      mJoinPosition(other.mJoinPosition),
      mJoinRecID(other.mJoinRecID),
      mIsCarrier(other.mIsCarrier) {
  if (!mIsCarrier) return;
  mLink = other.mLink;
  mSourceTable = other.mSourceTable;
  mTargetTable = other.mTargetTable;
}

JoinIndex ENode_Link::get_JoinIndex() const {
  if (mJoinPosition == 0) return {};
  JoinIndex index;
  index.mKind = JoinIndex::kOneTable;
  index.mPosition = mJoinPosition;
  return index;
}

void ENode_Link::BindJoinRow(std::span<uint32_t const> row) {
  mJoinRecID = mJoinPosition != 0 && mJoinPosition <= row.size() ? row[mJoinPosition - 1] : 0;
}

smart_ptr<I_ENode> ENode_Link::Preprocess_alg(Environment*) {
  return nullptr;
}

void ENode_Link::ResolveTableAndLink(Environment* environment) {
  CheckArgCount(mArgCount);
  mLink = nullptr;
  mSourceTable = nullptr;
  mTargetTable = nullptr;
  mJoinPosition = 0;

  ENode_Field_Desc const* tableName = NameAt(*this, 1);
  if (tableName == nullptr || tableName->get_Name().isEmpty()) WrongParam(*this, 1);
  I_Database* const database = environment ? environment->get_Database() : nullptr;
  auto* databaseEx =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  I_Table* const table = databaseEx ? databaseEx->FindTable(tableName->get_Name()) : nullptr;
  if (table == nullptr) throw xTableError(ERR_TABLE_NOT_FOUND, tableName->get_Name());
  mSourceTable = smart_ptr<I_Table>(table);

  uint32_t const listed = environment->get_Tables().get_Count();
  for (uint32_t i = 1; i <= listed; ++i) {
    TableOrAlias const* entry = environment->get_Tables().get_ItemAt(i).get();
    if (entry && entry->get_Table().get() == table) mJoinPosition = i;
  }
  // The records the statement walks are another table's: their ids would be
  // taken for records of this one.
  if (listed != 0 && mJoinPosition == 0)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Linked function on table which is not mentioned in join");

  smart_ptr<I_Link> link;
  if (listed != 0) {
    // The name resolves as the statement's names do: to the carrier of a
    // link of one of its tables.
    smart_ptr<I_ENode> carrier = get_Arg(2)->Preprocess_alg(environment);
    auto* linkNode = dynamic_cast<ENode_Link*>(carrier.get());
    if (linkNode == nullptr) WrongParam(*this, 2);
    if (!linkNode->mLink) throw xLinkError(ERR_LINK_NOT_FOUND, "<UNKNOWN>");
    link = linkNode->mLink;
  } else {
    // No statement tables (a calculated field, a statement without FROM):
    // the database's link of that name.
    ENode_Field_Desc const* linkName = NameAt(*this, 2);
    if (linkName == nullptr || !linkName->get_DescQualifier().isEmpty()) WrongParam(*this, 2);
    link = database->get_Link(linkName->get_Name());
    if (!link) throw xLinkError(ERR_LINK_NOT_FOUND, linkName->get_Name());
  }
  smart_ptr<I_Table> const first = LinkTableOf(*link, 1);
  smart_ptr<I_Table> const second = LinkTableOf(*link, 2);
  if (first.get() == table)
    mTargetTable = second;
  else if (second.get() == table)
    mTargetTable = first;
  else
    throw xLinkError(ERR_LINK_WRONG_TABLE, table->get_Name().c_str(), LinkNameOf(*link).c_str());
  mLink = std::move(link);
}

void ENode_Link::ReadDirection(uint32_t position) {
  ENode_Field_Desc const* word = NameAt(*this, position);
  if (word == nullptr) WrongParam(*this, position);
  if (IsWord(word->get_Name(), "TOCHILD"))
    mRecursionDirection = kFromParentToChild;
  else if (IsWord(word->get_Name(), "TOPARENT"))
    mRecursionDirection = kFromChildToParent;
  else
    WrongParam(*this, position);
}

uint32_t ENode_Link::SourceRecord(uint32_t record) const {
  if (mJoinRecID != 0) return mJoinRecID;
  if (record != 0) return record;
  auto* table = static_cast<I_TableEx*>(mSourceTable->QueryInterface(kIID_TableEx));
  return table ? table->get_RecID() : 0;
}

I_LinkEx& ENode_Link::LinkEx() const {
  if (!mLink) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Linked function before preprocessing");
  // Every link the kernel makes, a pointer field's too, counts and finds
  // through its kernel face; an object of no such kind cannot be walked.
  I_LinkEx* const face = LinkExOf(mLink.get());
  if (face == nullptr)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Linked function over a link of this kind");
  return *face;
}

namespace {

// The result type of a field aggregate by its field's type; NULL for the
// types the arguments decide.
I_ENode::ResultType ResultTypeOfField(uint32_t type) {
  switch (type) {
    case kTypeBoolean:
    case kTypeByte:
    case kTypeShort:
    case kTypeUShort:
    case kTypeMedium:
    case kTypeUMedium:
    case kTypeLong:
    case kTypeULong:
    case kTypeLLong:
    case kTypeULLong:
    case kTypeDate:
    case kTypeTime:
    case kTypeDateTime:
    case kTypeRecID:
    case kTypeOID:
    case kTypeObjectPtr:
    case kTypeEnum8:
    case kTypeEnum16:
      return I_ENode::kResult_INT;
    case kTypeFloat:
    case kTypeDouble:
    case kTypeDecimal:
      return I_ENode::kResult_DOUBLE;
    case kTypeString:
    case kTypeVarChar:
    case kTypeText:
      return I_ENode::kResult_STRING;
    case kTypeMoney:
      return I_ENode::kResult_MONEY;
    default:
      return I_ENode::kResult_NULL;
  }
}

}  // namespace

I_ENode::ResultType ENode_Link::CalcResultType() {
  if (mFieldResultType == kResult_NULL) return ENode_Func::CalcResultType();
  mResultType = mFieldResultType;
  return mResultType;
}

void ENode_Link::ResolveFieldAggregate(Environment* environment) {
  ResolveTableAndLink(environment);
  mFieldResultType = kResult_NULL;
  mResultType = kResult_NULL;

  auto* fieldName = dynamic_cast<ENode_Field_Desc*>(get_Arg(3));
  if (fieldName == nullptr) {
    // Preprocessed already: the field node stands there.
    if (dynamic_cast<ENode_Field*>(get_Arg(3)) == nullptr) WrongParam(*this, 3);
  } else {
    String const& qualifier = fieldName->get_DescQualifier();
    if (!qualifier.isEmpty()) {
      auto* databaseEx =
          static_cast<I_DatabaseEx*>(environment->get_Database()->QueryInterface(I_DatabaseEx::kInterfaceId));
      I_Table* const named = databaseEx ? databaseEx->FindTable(qualifier) : nullptr;
      if (named == nullptr) throw xTableError(ERR_TABLE_NOT_FOUND, qualifier);
      if (named != mTargetTable.get())
        throw xLinkError(ERR_LINK_WRONG_TABLE, qualifier.c_str(), LinkNameOf(*mLink).c_str());
    }
    auto* target = static_cast<I_TableEx*>(mTargetTable->QueryInterface(kIID_TableEx));
    if (target == nullptr || target->FindField(fieldName->get_Name()) == nullptr)
      throw xFieldError(ERR_FIELD_NOT_FOUND, fieldName->get_Name());
    smart_ptr<ENode_Field> field = fieldName->ResolveInTable(environment, mTargetTable);
    put_Arg(3, smart_ptr<I_ENode>(field.get()));
  }
  auto* field = static_cast<ENode_Field*>(get_Arg(3));
  I_Field* const source = field->get_Field();
  mFieldResultType = source ? ResultTypeOfField(source->get_Type()) : kResult_NULL;
  CalcResultType();

  mRecursionDirection = kFromParentToChild;
  if (mArgCount >= 4) ReadDirection(4);
}

std::vector<uint32_t> ENode_Link::LinkedRecords(uint32_t record) const {
  std::vector<uint32_t> records;
  smart_ptr<I_RowSet> const linked =
      LinkEx().FindLinked(SourceRecord(record), mSourceTable.get(), mTargetTable.get(), mRecursionDirection);
  smart_ptr<I_SetIterator> const walk = linked ? linked->MakeNewIterator() : nullptr;
  if (!walk) return records;
  for (bool more = walk->First(); more; more = walk->Next()) records.push_back(static_cast<uint32_t>(**walk));
  return records;
}

// ---- COUNT_LINKED

ENode_Link_Count::ENode_Link_Count() {
  Describe("Count_Linked", kFuncCat_Link, 2, 3, u"table_name, link_name [, recursion_direction]", kCountHelp);
  mResultType = kResult_INT;
  mStringKind = kStringKind_Fixed;
  mStringLength = 11;
}

I_ENode::ResultType ENode_Link_Count::CalcResultType() {
  mResultType = kResult_INT;
  return mResultType;
}

smart_ptr<I_ENode> ENode_Link_Count::Preprocess_alg(Environment* environment) {
  ResolveTableAndLink(environment);
  mRecursionDirection = kFromParentToChild;
  if (mArgCount >= 3) ReadDirection(3);
  return nullptr;
}

int32_t ENode_Link_Count::get_Long(uint32_t record) {
  I_LinkEx& link = LinkEx();
  uint32_t const count =
      link.CountLinked(SourceRecord(record), mSourceTable.get(), mTargetTable.get(), mRecursionDirection);
  mIsNull = false;
  return static_cast<int32_t>(count);
}

int64_t ENode_Link_Count::get_LLong(uint32_t record) {
  return get_Long(record);
}

double ENode_Link_Count::get_Double(uint32_t record) {
  return get_Long(record);
}

String ENode_Link_Count::get_String(uint32_t record, int32_t maxLength) {
  String text;
  text.setLLong(get_LLong(record));
  if (maxLength < 0 || maxLength >= text.length()) return text;
  return String(text.c_str(), maxLength);
}

char16_t* ENode_Link_Count::CopyString(uint32_t record, char16_t* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity < 0) return nullptr;
  String const text = get_String(record, capacity);
  std::copy_n(text.c_str(), text.length(), buffer);
  buffer[text.length()] = 0;
  return buffer + text.length();
}

}  // namespace tqr
