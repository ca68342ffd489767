// A field's current value as the table and the application change it, its
// default value or default expression, and the text of a calculated field's
// method.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/fields/field_imp.h"
#include "zkernel/catalog/fields/record_id_method.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/faces/nodes/i_method.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/hashes/hex_text.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/strings/number_text.h"
#include "zshared/values/conversion/convert_value.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/core/value_interfaces.h"

namespace tqr {

namespace {

// Texts above this many characters go to the schema's long-text store.
constexpr int kMaxShortSchemaText = 503;

// A default of bytes (a binary value's, or a Variant's type and payload) is
// stored as this noncharacter followed by two upper-case hex digits a byte:
// the bytes' text form reads them as 8-bit text, which a zero byte ends and
// which loses every run that is no text in the default encoding. What an
// older database stored there is that text form, read back as before: it
// begins with the noncharacter only for bytes EF BF BF and is then taken
// for hex only when hex digits alone follow.
constexpr char16_t kBytesMark = u'\uFFFF';

bool IsByteValue(I_Value const& value) {
  VALUE_CATEGORY const category = value.get_Category();
  return category == VALUE_CATEGORY::Binary || category == VALUE_CATEGORY::Variant;
}

String BytesText(I_Value const& value) {
  auto const* first = reinterpret_cast<uint8_t const*>(value.begin());
  auto const* last = reinterpret_cast<uint8_t const*>(value.end());
  std::u16string text(1, kBytesMark);
  text.reserve(1 + 2 * static_cast<size_t>(last - first));
  for (; first < last; ++first) text.append(sHex[*first], sHex[*first] + 2);
  return String(text.data(), static_cast<int>(text.size()));
}

// A floating-point number's own text form keeps the digits its scale asks
// for (and at most 39 characters of them), which no longer reads back as
// the same number; the shortest text that does is what the value's parser
// reads.
String ExactNumberText(double number) {
  return ShortestNumberText(number, false);
}

// The stored text of a default.
String DefaultText(I_Value const& value) {
  if (value.get_IsNull()) return value.get_String(-1);
  if (IsByteValue(value)) return BytesText(value);
  if (value.get_Category() == VALUE_CATEGORY::Real) return ExactNumberText(value.get_Double());
  return value.get_String(-1);
}

// False for a text of another form, which the value then parses itself.
bool ReadBytesText(String const& text, I_Value& value) {
  std::u16string_view const digits =
      text.isEmpty() ? std::u16string_view() : std::u16string_view(text.c_str(), text.length());
  if (!IsByteValue(value) || digits.empty() || digits.front() != kBytesMark || digits.size() % 2 == 0)
    return false;
  auto const isHex = [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); };
  if (!std::all_of(digits.begin() + 1, digits.end(), isHex)) return false;
  auto* binary = static_cast<I_ValueBinary*>(value.QueryInterface(kIID_ValueBinary));
  if (!binary) return false;
  auto length = static_cast<uint32_t>(digits.size() - 1);
  std::unique_ptr<uint8_t[]> const bytes(DataFromHexString(digits.data() + 1, length));
  binary->put_Data(bytes.get(), bytes ? length : 0);
  // No bytes are the empty value, which the run's own write takes for NULL.
  if (length == 0) value.put_IsNull(false);
  return true;
}

}  // namespace

smart_ptr<I_Value> Field_Imp::get_Value(EValueAccess access) {
  StGlobalEngineLock lock;
  return get_ValueForUpdate(access);
}

void Field_Imp::put_Value(smart_ptr<I_Value> value) {
  StGlobalEngineLock lock;
  if (!mDirty) mPrevValue->Assign(*mValue);
  mChangeKind = kChange_WithPrevious;
  mDirty = true;
  if (value)
    mValue->Assign(*value);
  else
    mValue->put_IsNull(true);
}

void Field_Imp::put_IsNull(bool isNull, EValueAccess access) {
  StGlobalEngineLock lock;
  if (mValue->get_IsNull() != isNull) get_ValueForUpdate(access)->put_IsNull(isNull);
}

Field_Imp::BufferState Field_Imp::KeepBufferState() {
  I_Value* const current = get_CurrentValue();
  return {mValue ? mValue->Clone(true) : nullptr, mPrevValue ? mPrevValue->Clone(true) : nullptr,
          current && current != mValue.get() ? current->Clone(true) : nullptr, mChangeKind, mDirty};
}

void Field_Imp::PutBackBufferState(BufferState const& state) {
  // Into the value objects themselves: expression nodes hold them.
  if (mValue && state.value) mValue->Assign(*state.value);
  if (mPrevValue && state.previous) mPrevValue->Assign(*state.previous);
  if (I_Value* const current = state.current ? get_CurrentValue() : nullptr) current->Assign(*state.current);
  mChangeKind = state.kind;
  mDirty = state.dirty;
}

bool Field_Imp::get_IsDirty() const {
  StGlobalEngineLock lock;
  if (HasFlags(kFieldFlagMethod)) {
    const uint32_t type = get_Type();
    if (type != kRecIDType && type != kOIDType)
      if (smart_ptr<I_Method> method = get_Method()) return method->get_IsDirty();
  }
  return mDirty;
}

void Field_Imp::put_IsDirty(bool dirty) {
  mDirty = dirty;
  if (!dirty) mChangeKind = kChange_None;
}

uint16_t Field_Imp::get_OriginalFieldID() const {
  StGlobalEngineLock lock;
  smart_ptr<I_FieldEx> owner = get_StorageOwner();
  return owner && owner.get() != static_cast<const I_FieldEx*>(this) ? owner->get_ID() : uint16_t{0};
}

int32_t Field_Imp::get_OriginalTableID() const {
  StGlobalEngineLock lock;
  smart_ptr<I_FieldEx> owner = get_StorageOwner();
  if (!owner || owner.get() == static_cast<const I_FieldEx*>(this)) return 0;
  I_Table* table = owner->get_TablePtr();
  auto* tableEx = table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
  return tableEx ? tableEx->get_ID() : 0;
}

void Field_Imp::CopyValueFrom(I_Field* other) {
  StGlobalEngineLock lock;
  put_Value(other ? other->get_Value() : nullptr);
}

// ---- defaults

smart_ptr<I_Value> Field_Imp::get_DefaultValue() const {
  StGlobalEngineLock lock;
  return mDefaultValue;
}

String Field_Imp::get_DefaultExpression() const {
  StGlobalEngineLock lock;
  return mDefaultExpression;
}

void Field_Imp::put_DefaultValue(smart_ptr<I_Value> value) {
  StGlobalEngineLock lock;
  if (!mDefaultExpression.isEmpty()) SetDefaultExpression(String());
  SetDefaultValue(std::move(value));
}

void Field_Imp::put_DefaultExpression(const String& text) {
  StGlobalEngineLock lock;
  if (mDefaultValue) SetDefaultValue(nullptr);
  SetDefaultExpression(text);
}

void Field_Imp::SetDefaultValue(smart_ptr<I_Value> value) {
  mDefaultValue = value ? value->Clone(true) : nullptr;
  if (!get_SchemaContainer()) return;
  if (get_IsTemporary())
    CountSchemaChange();
  else
    SaveDefaultValue();
}

void Field_Imp::SetDefaultExpression(const String& text) {
  // What the old expression read hears of the change first.
  OnUsedReady();
  NotifyUsed(kDefaultExpressionEvent);
  mDefaultExpression = text;
  mDefaultExpressionTree = nullptr;
  if (text.isEmpty())
    DropUsed(kDefaultExpressionUse);
  else
    CompileDefaultExpression();
  if (!get_SchemaContainer()) return;
  if (get_IsTemporary())
    CountSchemaChange();
  else
    SaveDefaultExpression();
}

void Field_Imp::CompileDefaultExpression() {
  auto warn = [this] {
    if (gWarningsMode.Get() == 0) return;
    String text = QualifiedName();
    text += u" - \"";
    text += mDefaultExpression;
    text += u"\".";
    LogWarning("Default expression compilation failed - ", text.c_str());
  };
  std::vector<smart_ptr<I_Unknown>> readObjects;
  smart_ptr<I_TableExpression> tree;
  try {
    tree = CompileTableExpression(get_TablePtr(), mDefaultExpression, readObjects);
  } catch (xException const&) {
    warn();
    throw;
  }
  mDefaultExpressionTree = tree;
  if (tree && !tree->get_DependsOnFields()) {
    DropUsed(kDefaultExpressionUse);
    for (smart_ptr<I_Unknown> const& used : readObjects) RegisterUsed(used, kDefaultExpressionUse);
    return;
  }
  mDefaultExpressionTree = nullptr;
  warn();
  throw xFieldError(ERR_FIELD_WRONG_DEFAULT_EXPRESSION, mName.c_str());
}

bool Field_Imp::get_IsDefaultExpressionCorrect() {
  StGlobalEngineLock lock;
  if (mDefaultExpressionTree) return true;
  try {
    CompileDefaultExpression();
  } catch (xException const&) {
    // The answer is whether a compiled expression exists: it does not.
  }
  return mDefaultExpressionTree != nullptr;
}

void Field_Imp::EvaluateDefaultExpression(I_Value& value) {
  // An expression that no longer compiles (what it reads is gone since the
  // open) fails the statement that uses it, as it does when the compiled
  // one finds it gone: a NULL in its place would be stored as a success.
  if (!mDefaultExpressionTree) CompileDefaultExpression();
  mDefaultExpressionTree->EvaluateIntoColumn(value);
}

void Field_Imp::DropDefaultExpressionTree() {
  mDefaultExpressionTree = nullptr;
  NotifyUsed(kDefaultExpressionEvent);
}

smart_ptr<I_Value> Field_Imp::get_EffectiveDefault() {
  if (mDefaultValue) return mDefaultValue;
  if (mDefaultExpression.isEmpty()) return nullptr;
  smart_ptr<I_Value> value = MakeEmptyUserValue();
  EvaluateDefaultExpression(*value);
  return value;
}

void Field_Imp::AssignDefault() {
  StGlobalEngineLock lock;
  if (mDefaultValue) {
    put_Value(mDefaultValue);
  } else if (!mDefaultExpression.isEmpty()) {
    EvaluateDefaultExpression(*get_ValueForUpdate(kValueAccess_ForUpdate));
  }
}

void Field_Imp::SetBlank(EValueAccess access) {
  StGlobalEngineLock lock;
  const EValueAccess mode = access == kValueAccess_ForAdd ? kValueAccess_ForAdd : kValueAccess_ForUpdate;
  if (mDefaultValue) {
    AssignAsGiven(*get_ValueForUpdate(mode), *mDefaultValue);
  } else if (mDefaultExpression.isEmpty())
    put_IsNull(true, mode);
  else
    EvaluateDefaultExpression(*get_ValueForUpdate(mode));
}

void Field_Imp::SaveDefaultValue() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema || !get_IsStored()) return;
  const String property(u"DefaultValue");
  if (!mDefaultValue) {
    schema->WriteString(*this, property, nullptr);
    return;
  }
  String const text = DefaultText(*mDefaultValue);
  if (text.length() > kMaxShortSchemaText)
    schema->WriteLongText(*this, property, text);
  else
    schema->WriteString(*this, property, &text);
}

void Field_Imp::SaveDefaultExpression() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema || !get_IsStored()) return;
  const String property(u"DefaultExpr");
  if (mDefaultExpression.isEmpty())
    schema->WriteString(*this, property, nullptr);
  else if (mDefaultExpression.length() > kMaxShortSchemaText)
    schema->WriteLongText(*this, property, mDefaultExpression);
  else
    schema->WriteString(*this, property, &mDefaultExpression);
}

void Field_Imp::LoadDefaultValue() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return;
  // The schema reads a text its long-text write stored as well.
  String const text = schema->ReadString(*this, String(u"DefaultValue"));
  if (text.isEmpty()) return;
  if (!mDefaultValue) mDefaultValue = MakeEmptyUserValue();
  if (!ReadBytesText(text, *mDefaultValue)) mDefaultValue->put_String(text);
}

bool Field_Imp::LoadDefaultExpression() {
  smart_ptr<I_Schema> schema = get_SchemaContainer();
  if (!schema) return true;
  const String property(u"DefaultExpr");
  mDefaultExpression = schema->ReadString(*this, property);
  if (mDefaultExpression.isEmpty()) mDefaultExpression = schema->ReadLongText(*this, property);
  return mDefaultExpression.isEmpty();
}

// ---- the method of a calculated field

String Field_Imp::get_MethodText() const {
  StGlobalEngineLock lock;
  smart_ptr<I_Method> method = get_Method();
  return method ? method->get_Text() : String();
}

void Field_Imp::put_MethodText(const String& text) {
  StGlobalEngineLock lock;
  if (smart_ptr<I_Method> method = get_Method()) method->put_Text(text);
}

}  // namespace tqr
