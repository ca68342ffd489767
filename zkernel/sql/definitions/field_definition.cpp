#include "zkernel/sql/definitions/field_definition.h"

#include <optional>
#include <utility>
#include <vector>

#include "zkernel/catalog/database/i_database_ex.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/objects/sequence.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/nodes/node_print.h"
#include "zkernel/faces/schema/change_journal.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/changes/record_update.h"
#include "zkernel/sql/changes/statement_undo.h"
#include "zkernel/sql/expressions/constants/enode_text.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/named_properties.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/streams/i_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/type_names.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::zsql {

namespace {

void Add(PropertyContainer& properties, I_Property* property) {
  properties.Add(smart_ptr<I_Property>(property));
}

bool IsNameStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c > 0x7F;
}

void PrintFlag(I_OStream& stream, bool set, char const* label) {
  if (set) PrintNodeValue(stream, 1, label);
}

}  // namespace

Node_FieldDef::Node_FieldDef(String name, smart_ptr<ENode_TypeDef> type)
    : mName(std::move(name)), mType(std::move(type)) {}

Node_FieldDef::Node_FieldDef(Node_FieldDef const& other)
    : I_Unknown(other),
      SqlNode(other),
      mDefault(other.mDefault ? other.mDefault->CloneENode() : nullptr),
      mMethod(other.mMethod),
      mAutoIncrement(other.mAutoIncrement),
      mCompressed(other.mCompressed),
      mNotNull(other.mNotNull),
      mTemporary(other.mTemporary),
      mWords(other.mWords),
      mHashed(other.mHashed),
      mName(other.mName),
      mTypeCode(other.mTypeCode),
      mSerialType(other.mSerialType),
      mEnumType(other.mEnumType),
      mTable(other.mTable) {
  if (other.mType) mType = smart_ptr<ENode_TypeDef>(dynamic_cast<ENode_TypeDef*>(other.mType->Clone().get()));
}

smart_ptr<I_Node> Node_FieldDef::Clone() const {
  return smart_ptr<I_Node>(new Node_FieldDef(*this));
}

void Node_FieldDef::Print(I_OStream& stream) {
  PrintNodeText(stream, "column_definition");
  stream.IndentRight();
  PrintNodeText(stream, mName);
  if (!mMethod.isEmpty()) PrintNodeText(stream, "Method");
  PrintParsedNode(stream, mType.get());
  PrintParsedNode(stream, mDefault.get());
  PrintFlag(stream, mNotNull, "mNotNull");
  PrintFlag(stream, mWords, "mWords");
  PrintFlag(stream, mHashed, "mHashed");
  PrintFlag(stream, mCompressed, "mCompressed");
  PrintFlag(stream, mAutoIncrement, "mAutoIncrement");
  stream.IndentLeft();
}

void Node_FieldDef::PreprocessSql(SqlEnvironment& environment) {
  mEnumType = nullptr;
  if (mType && mType->mDataType == kTypeUserDefined) {
    I_Database* database = environment.get_Database();
    mType->ResolveUserType(database);
    auto* ex =
        database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
    if (ex) mEnumType = smart_ptr<I_Unknown>(ex->get_Type(mType->mUserTypeName).get());
  } else if (mType && (mType->mDataType == kTypeEnum8 || mType->mDataType == kTypeEnum16)) {
    // Resolved by an earlier run: the type is looked up again, as it may
    // have gone since.
    mType->mDataType = kTypeUserDefined;
    return PreprocessSql(environment);
  }
  uint32_t const written = mType ? mType->mDataType : 0;
  mSerialType = written == kTypeSerial32 || written == kTypeSerial64 ? static_cast<uint16_t>(written) : 0;
  mTypeCode = static_cast<uint16_t>(mSerialType == kTypeSerial32   ? kTypeLong
                                    : mSerialType == kTypeSerial64 ? kTypeLLong
                                                                   : written);

  if (mName.isEmpty() || static_cast<uint32_t>(mName.length()) > kMaxNameLength ||
      !IsNameStart(mName.charAt(0)))
    throw xFieldError(ERR_FIELD_BAD_NAME, mName.c_str());
  if (mTypeCode == kTypeEmpty)
    throw xFieldError(ERR_FIELD_WRONG_TYPE, mName.c_str(), TypeCode2String(kTypeEmpty).c_str());
  // A temporary field keeps no values: only a calculated one can be.
  if (mTemporary && mMethod.isEmpty()) throw xFieldError(ERR_FIELD_WRONG_TMP_FLAG, mName.c_str());

  if (mDefault && !dynamic_cast<ENode_Method_Str*>(mDefault.get())) {
    if (mDefault->get_Stability() != kStability_Constant)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Result of not-const expression as a default value");
    if (smart_ptr<I_ENode> replacement = mDefault->Preprocess(&environment))
      mDefault = std::move(replacement);
    // A number the column's integer type cannot hold would be kept wrapped
    // (300 as 44): it is refused, as an INSERT of it is, before anything of
    // the table changes.
    // An array column's type code is its items' type: its default is no
    // number, and read as one it would be left NULL.
    bool const scalar = mMethod.isEmpty() && get_CreationType() != kTypeArray;
    IntegerRange range{};
    if (scalar && IntegerRangeOf(mTypeCode, range)) {
      if (smart_ptr<I_Value> probe{internal::CreateValue(mTypeCode, internal::kValueNullable)})
        EvaluateIntoIntegerValue(*probe, *mDefault);
    } else if (scalar && mTypeCode == kTypeFloat && mDefault->get_ResultType() != I_ENode::kResult_STRING) {
      // Nor would a FLOAT keep a finite number beyond its range.
      if (double const number = mDefault->get_Double(0); !mDefault->get_IsNull()) CheckFitsFloat(number);
    }
  }
}

uint16_t Node_FieldDef::MakeFlags() const {
  uint16_t flags = 0;
  if (!mNotNull) flags |= kFieldFlagNullable;
  if (mWords) flags |= kFieldFlagIndexByWords;
  if (mCompressed) flags |= kFieldFlagCompressed;
  if (mAutoIncrement) flags |= kFieldFlagIdentity;
  if (mTemporary) flags |= kFieldFlagTemporary;
  if (!mMethod.isEmpty()) flags |= kFieldFlagMethod;
  if (mHashed) flags |= kFieldFlagIndexHashed;
  return flags;
}

uint32_t Node_FieldDef::get_CreationType() const {
  return mType && mType->mArrayItemsCount != 0 ? kTypeArray : mTypeCode;
}

smart_ptr<PropertyContainer> Node_FieldDef::MakeProperties() const {
  smart_ptr<PropertyContainer> properties(new PropertyContainer());
  if (!mType) return properties;
  if (mType->mArrayItemsCount != 0) {
    Add(*properties, new Prop_ArrayItemType(mTypeCode));
    Add(*properties, new Prop_ArrayItemCount(mType->mArrayItemsCount));
  } else {
    AddTypeProperties(*properties);
  }
  // An array column is calculated as any other: without its text it would
  // be a method that reads NULL.
  if (!mMethod.isEmpty()) Add(*properties, new Prop_MethodSql(mMethod));
  return properties;
}

void Node_FieldDef::AddTypeProperties(PropertyContainer& properties) const {
  switch (mTypeCode) {
    case kTypeFloat:
    case kTypeDouble:
    case kTypeDecimal:
      if (mType->mPrecision != 0) Add(properties, new Prop_Precision(mType->mPrecision));
      if (mType->mScale != 0) Add(properties, new Prop_Scale(mType->mScale));
      break;
    case kTypeString:
    case kTypeVarChar:
      if (mType->mLength != 0) Add(properties, new Prop_MaxLen(mType->mLength));
      break;
    case kTypeEnum8:
    case kTypeEnum16:
      if (mEnumType) Add(properties, new Prop_EnumType(mEnumType));
      break;
    case kTypeUserDefined:
      throw xFieldError(ERR_FIELD_WRONG_TYPE, mName.c_str(), mType->mUserTypeName.c_str());
    case kTypeFixedBinary:
    case kTypeVarBinary:
      Add(properties, new Prop_MaxLen(mType->mLength));
      break;
    case kTypeBLOB:
    case kTypeText:
    case kTypePicture:
    case kTypeSound:
      Add(properties, new Prop_SegmentSize(mType->mLength));
      break;
    default:
      break;
  }
}

void Node_FieldDef::Execute(SqlEnvironment& environment, Node_Explain*) {
  if (!mTable) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "column definition without a table");
  smart_ptr<PropertyContainer> properties = MakeProperties();
  MakeSerialSequence(environment);
  smart_ptr<I_Field> field = mTable->CreateField(mName, get_CreationType(), MakeFlags(), properties);
  if (field) {
    ApplyDefault(*field);
    // The records already there take the new column's default.
    auto* table = static_cast<I_TableEx*>(mTable->QueryInterface(I_TableEx::kInterfaceId));
    if (table && table->get_RecordCount() != 0 &&
        (field->get_DefaultValue() || !field->get_DefaultExpression().isEmpty())) {
      // Only the new column is written into the records: values a failed
      // call left marked changed in the record buffer stay out.
      ClearRecordBuffer(*mTable);
      if (field->get_DefaultValue()) {
        field->AssignDefault();
        // A failure after this takes the new column out whole, so its
        // values need no notes for taking each back; what triggers or link
        // rules write meanwhile does.
        auto const* own = dynamic_cast<Table const*>(table);
        std::optional<StChangeJournalPaused> unnoted;
        if (own && !own->get_HasAnyTrigger() && own->get_LinkCount() == 0) unnoted.emplace();
        table->UpdateAllRecords();
      } else {
        WriteDefaultExpression(*field);
      }
    }
    // A kind whose storage keeps every value nullable takes NOT NULL from
    // here, once the records there hold their values.
    if (mNotNull)
      if (auto* own = dynamic_cast<Field_Imp*>(field.get())) own->DeclareNotNull(true);
  }
  environment.mQueryFlags |= kSchemaWasModified;
}

void Node_FieldDef::WriteDefaultExpression(I_Field& field) {
  // An expression is worked out for each record, as an INSERT works it out
  // for its row: a serial column gives each record a number of its own.
  Table& table = ChangeTarget(mTable, "ALTER TABLE");
  StGlobalEngineLock lock;
  table.CheckChangePreconditions();
  FireTriggerGroup(table, kTriggerEvent_Update, kTriggeredTime_Before);
  for (uint32_t id : Table::IDsOf(table.SelectAllRecordIDs())) {
    if (!table.put_RecID(id)) continue;
    field.AssignDefault();
    table.UpdateRecordWithRowTriggers(id);
  }
  FireTriggerGroup(table, kTriggerEvent_Update, kTriggeredTime_After);
}

void Node_FieldDef::MakeSerialSequence(SqlEnvironment& environment) {
  if (mSerialType == 0) return;
  I_Database* database = environment.get_Database();
  auto* ex =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  if (!ex) TQR_THROW_INTERNAL(ERR_INTERNAL_INVALID_PARAMETER, "serial column without a database");
  smart_ptr<Sequence> sequence =
      ex->CreateSequence(String(), false, false, gSequenceDefaultMinValue, gSequenceDefaultMaxValue,
                         gSequenceDefaultIncrementValue, gSequenceDefaultIsCycled, gSequenceDefaultMinValue);
  mSerialSequence = sequence->get_Name();
  mSerialDefault = u"nextval('";
  mSerialDefault += mSerialSequence;
  mSerialDefault += u"')";
  // Made for a column that a function or a trigger inside another statement
  // adds: it goes again when that one fails, after the column.
  if (StStatementUndo::TakesBackSchemaChanges())
    StStatementUndo::NoteSchemaChange(database, [database = smart_ptr<I_DatabaseEx>(ex), sequence] {
      StGlobalEngineLock lock;
      StWarningsModeSaver quiet(0);
      if (database->get_Sequence(sequence->get_Name()).get() == sequence.get())
        database->DropSequence(sequence.get());
    });
}

void Node_FieldDef::DropSerialSequence(SqlEnvironment& environment) {
  String const name = std::exchange(mSerialSequence, String());
  I_Database* database = environment.get_Database();
  auto* ex =
      database ? static_cast<I_DatabaseEx*>(database->QueryInterface(I_DatabaseEx::kInterfaceId)) : nullptr;
  if (name.isEmpty() || !ex) return;
  StWarningsModeSaver quiet(0);
  if (smart_ptr<Sequence> sequence = ex->get_Sequence(name)) ex->DropSequence(sequence.get());
}

void Node_FieldDef::ApplyDefault(I_Field& field) const {
  if (!mSerialDefault.isEmpty() && mSerialType != 0) {
    field.put_DefaultExpression(mSerialDefault);
    return;
  }
  if (!mDefault) return;
  if (auto const* method = dynamic_cast<ENode_Method_Str const*>(mDefault.get())) {
    field.put_DefaultExpression(method->get_Text());
    return;
  }
  if (smart_ptr<I_Value> value = DefaultValueFor(field)) field.put_DefaultValue(std::move(value));
}

void Node_FieldDef::CheckDefaultFits(I_Field& field) const {
  if ((!mSerialDefault.isEmpty() && mSerialType != 0) || !mDefault) return;
  auto const* method = dynamic_cast<ENode_Method_Str const*>(mDefault.get());
  if (!method) {
    DefaultValueFor(field);
    return;
  }
  CheckDefaultExpressionCompiles(field.get_Table().get(), method->get_Text(), field.get_Name());
}

void CheckDefaultExpressionCompiles(I_Table* table, String const& text, String const& field) {
  // Compiled as the field compiles its default expression, which may read
  // other objects but no field.
  std::vector<smart_ptr<I_Unknown>> read;
  smart_ptr<I_TableExpression> tree = CompileTableExpression(table, text, read);
  if (!tree || tree->get_DependsOnFields())
    throw xFieldError(ERR_FIELD_WRONG_DEFAULT_EXPRESSION, field.c_str());
}

smart_ptr<I_Value> Node_FieldDef::DefaultValueFor(I_Field& field) const {
  smart_ptr<I_Value> own = field.get_Value();
  if (!own) return nullptr;
  // A value of the field's own type, so that the default converts once, here.
  smart_ptr<I_Value> value = own->Clone(false);
  EvaluateDefaultIntoValue(field, *value, *mDefault);
  return value;
}

}  // namespace tqr::zsql
