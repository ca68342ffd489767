#include "zkernel/tables/expression_column.h"

#include <utility>

#include "zkernel/fields/field_imp.h"
#include "zkernel/tables/i_table_ex.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/localizable.h"
#include "zshared/foundation/properties/property_container.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr {

namespace {

class NodeMethod final : public UnknownImpl<I_Method> {
 public:
  explicit NodeMethod(smart_ptr<I_ENode> node) : mNode(std::move(node)) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override {
    static INTERFACE_ITEM const kTable[] = {{I_Method::kInterfaceId, FaceOffset<I_Method>(this)}, {0, 0}};
    return kTable;
  }

  void CalculateValue(uint32_t recID, I_Value& value) override {
    put_IsEvaluating(true);
    try {
      EvaluateNodeInto(*mNode, value, recID);
    } catch (...) {
      // The flag is only cleared here; the error itself goes on to the caller.
      put_IsEvaluating(false);
      throw;
    }
    put_IsEvaluating(false);
  }
  void put_IsEvaluating(bool evaluating) override { mEvaluating = evaluating; }
  bool get_IsEvaluating() const override { return mEvaluating; }
  String const& get_Text() const override { return mText; }
  void put_Text(String const& text) override { mText = text; }
  int32_t get_MethodKind() const override { return kMethod_SQL; }
  int32_t get_DeterministicLevel() const override { return mNode->get_Stability(); }
  String get_DeterministicNodeText(int32_t) const override { return String(); }
  bool get_IsDirty() const override { return false; }
  void Recalculate() override {}
  void AttachToField(I_Field*) override {}

 private:
  smart_ptr<I_ENode> mNode;
  String mText;
  bool mEvaluating = false;
};

class CalculatedColumn final : public Field_Imp {
 public:
  explicit CalculatedColumn(String name) : Field_Imp(std::move(name)) {}

  // A VarChar column keeps its text in a String value.
  uint32_t get_Type() const override { return mVarChar ? kTypeVarChar : Field_Imp::get_Type(); }

  void InitValues(uint32_t type, uint16_t flags, smart_ptr<I_PropertyContainer> properties) override {
    mVarChar = type == kTypeVarChar;
    smart_ptr<I_Property> maxLength = properties ? properties->get_Property(u"maxlen") : nullptr;
    if (maxLength && (type == kTypeString || type == kTypeVarChar)) {
      uint16_t const nullable = static_cast<uint16_t>(flags & internal::kValueNullable);
      int32_t const length = maxLength->get_Long();
      mValue = type == kTypeString ? internal::CreateValue_String(nullable, length, nullptr)
                                   : internal::CreateValue_VarChar(nullable, length, nullptr);
      if (!mValue) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, mName.c_str());
      mPrevValue = mValue->Clone(false);
      return;
    }
    Field_Imp::InitValues(type, flags, std::move(properties));
  }

 private:
  bool mVarChar = false;
};

}  // namespace

smart_ptr<I_Method> MakeNodeMethod(smart_ptr<I_ENode> node) {
  return smart_ptr<I_Method>(new NodeMethod(std::move(node)));
}

smart_ptr<I_Field> CreateCalculatedColumn(String const& name, uint32_t type, I_Table* table, uint16_t flags,
                                          smart_ptr<I_PropertyContainer> properties) {
  auto* owner = table ? static_cast<I_TableEx*>(table->QueryInterface(kIID_TableEx)) : nullptr;
  if (!owner) throw xFieldError(ERR_FIELD_CANT_BE_CREATED, name.c_str());
  for (uint16_t i = 1; i <= owner->get_FieldCount(); ++i)
    if (I_Field* known = owner->get_FieldPtr(i); known && known->get_Name() == name)
      throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, name.c_str());
  smart_ptr<CalculatedColumn> column(new CalculatedColumn(name));
  try {
    column->FinishCreate(table, type, flags, std::move(properties));
  } catch (xException const&) {
    // A column that could not be completed leaves the table as it was.
    owner->UnregisterField(column.get());
    throw;
  }
  return smart_ptr<I_Field>(column.get());
}

void EvaluateNodeInto(I_ENode& node, I_Value& value, uint32_t record) {
  switch (value.get_Category()) {
    case VALUE_CATEGORY::Integer:
    case VALUE_CATEGORY::UInteger:
    case VALUE_CATEGORY::Enum:
    case VALUE_CATEGORY::Date:
    case VALUE_CATEGORY::Time:
    case VALUE_CATEGORY::DateTime:
      value.put_LLong(node.get_LLong(record));
      break;
    case VALUE_CATEGORY::Real:
    case VALUE_CATEGORY::Money:
      value.put_Double(node.get_Double(record));
      break;
    case VALUE_CATEGORY::Array:
      if (smart_ptr<I_Value> items = node.get_Array(record)) value.Assign(*items);
      break;
    case VALUE_CATEGORY::Variant:
      if (smart_ptr<I_Value> item = node.get_Variant(record)) value.Assign(*item);
      break;
    default:
      value.put_String(node.get_String(record, -1));
      break;
  }
  if (node.get_IsNull()) value.put_IsNull(true);
}

}  // namespace tqr
