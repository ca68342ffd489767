#include "zkernel/catalog/constraints/constraint_factory.h"

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

#include "zkernel/catalog/constraints/constraint_check.h"
#include "zkernel/catalog/constraints/constraint_compound.h"
#include "zkernel/catalog/constraints/constraint_keys.h"
#include "zkernel/catalog/fields/field_helpers.h"
#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/catalog/links/link_factory.h"
#include "zkernel/faces/schema/i_record.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/properties/i_property.h"

namespace tqr {

namespace {

std::atomic<ForeignKeyLinkMaker> gLinkMaker{nullptr};

// How a check registers what its expression reads.
constexpr int32_t kCheckExpressionUse = 1;

// Steps that put back what a creation changed before it failed.
class UndoSteps {
 public:
  void Add(std::function<void()> step) { mSteps.push_back(std::move(step)); }
  // Last first; an error of a step passes on.
  void Run() {
    while (!mSteps.empty()) {
      std::function<void()> step = std::move(mSteps.back());
      mSteps.pop_back();
      step();
    }
  }

 private:
  std::vector<std::function<void()>> mSteps;
};

// Ends the suspension of the fields' flag constraints whatever happens.
class StSuspendConstraints {
 public:
  explicit StSuspendConstraints(I_Constrainable& table) : mTable(table) {
    mTable.put_SuspendConstraints(true);
  }
  ~StSuspendConstraints() { mTable.put_SuspendConstraints(false); }
  StSuspendConstraints(StSuspendConstraints const&) = delete;
  StSuspendConstraints& operator=(StSuspendConstraints const&) = delete;

 private:
  I_Constrainable& mTable;
};

smart_ptr<I_Property> PropertyOf(I_PropertyContainer const* properties, char16_t const* name) {
  return properties ? properties->get_Property(name) : nullptr;
}

I_FieldEx* FieldExOf(I_Unknown* object) {
  return object ? static_cast<I_FieldEx*>(object->QueryInterface(I_FieldEx::kInterfaceId)) : nullptr;
}

[[noreturn]] void Required(char16_t const* property) {
  throw xConstraintError(ERR_CONSTRAINT_EXPECTED_REQUIRED_PROPERTY, property);
}

// The one field of a key's property: a field, or an array of one field.
smart_ptr<I_FieldEx> KeyField(I_PropertyContainer const* properties, char16_t const* property,
                              char16_t const* function, char16_t const* expected) {
  smart_ptr<I_Property> found = PropertyOf(properties, property);
  if (!found) Required(property);
  smart_ptr<I_Unknown> object = found->get_I_Unknown();
  if (I_FieldEx* field = FieldExOf(object.get())) return smart_ptr<I_FieldEx>(field);
  if (auto* fields = dynamic_cast<ArrayOfFields*>(object.get())) {
    if (fields->get_Count() == 0) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, function, u"inProperties");
    if (fields->get_Count() > 1)
      throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"Multiple field based constraint");
    if (I_FieldEx* field = FieldExOf(fields->get_ItemAt(1).get())) return smart_ptr<I_FieldEx>(field);
  }
  throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, property, expected);
}

// "IndexType", when given, sets the field's hash-index flag.
void ApplyIndexType(I_PropertyContainer const* properties, I_FieldEx& field, UndoSteps& undo) {
  smart_ptr<I_Property> type = PropertyOf(properties, u"IndexType");
  if (!type) return;
  const bool hashed = type->get_Long() == 2;
  const bool was = field.get_IndexHashed();
  if (was == hashed) return;
  field.put_IndexHashed(hashed);
  smart_ptr<I_FieldEx> kept(&field);
  undo.Add([kept, was] { kept->put_IndexHashed(was); });
}

// A compound constraint over the index named by "IndexName", which must be
// one of the table's; always table level.
smart_ptr<I_Constraint> MakeCompound(I_TableEx& table, String const& name, EConstraintKind kind,
                                     bool temporary, I_PropertyContainer const* properties) {
  smart_ptr<I_Property> database = PropertyOf(properties, u"Database");
  smart_ptr<I_Unknown> object = database ? database->get_I_Unknown() : nullptr;
  auto* found = object ? static_cast<I_Database*>(object->QueryInterface(kIID_Database)) : nullptr;
  if (!found) Required(u"Database");
  String const indexName = PropertyOf(properties, u"IndexName")->get_String();
  smart_ptr<I_Index> index = FindCompoundIndexOfTable(*found, indexName, table);
  if (!index) Required(u"Compound index name");
  return MakeCompoundConstraint(name, std::move(index), kind == kConstraint_Unique, temporary);
}

smart_ptr<I_Constraint> MakeKey(I_TableEx& table, String const& name, EConstraintKind kind,
                                EConstraintLevel level, bool temporary, I_PropertyContainer const* properties,
                                UndoSteps& undo) {
  smart_ptr<I_FieldEx> field;
  if (kind == kConstraint_PrimaryKey) {
    field =
        KeyField(properties, u"PrimaryKey", u"CreateConstraint_PrimaryKey", u"I_FieldEx or ArrayOfFields");
  } else {
    if (PropertyOf(properties, u"IndexName")) return MakeCompound(table, name, kind, temporary, properties);
    const bool unique = kind == kConstraint_Unique;
    field = KeyField(properties, unique ? u"Unique" : u"Index",
                     unique ? u"CreateConstraint_Unique" : u"CreateConstraint_Index",
                     u"I_FieldEx_Ptr or ArrayOfFields_Ptr");
  }
  // Every key stands on its field's index, which some classes never keep:
  // refused before anything changes. Such a key that an older build stored
  // is left out as the schema loads, as any item that fails to load is.
  RefuseIndexOfNeverIndexedField(*field);
  ApplyIndexType(properties, *field, undo);
  switch (kind) {
    case kConstraint_PrimaryKey:
      return smart_ptr<I_Constraint>(new Constraint_PrimaryKey_1(name, level, field.get(), temporary));
    case kConstraint_Unique:
      return smart_ptr<I_Constraint>(new Constraint_Unique(name, level, field.get(), temporary));
    default:
      return smart_ptr<I_Constraint>(new Constraint_Index(name, level, field.get(), temporary));
  }
}

// Compiles the check's text over the table. An installed table-expression
// compiler (an embedder's own) is asked first; a text it gives nothing for
// goes to the SQL formula compiler. `reads` receives what the expression
// uses; a text that compiles to nothing is a bad expression.
void CompileCheck(I_TableEx& table, CheckExpression& expression, std::vector<smart_ptr<I_Unknown>>& reads) {
  expression.mCompiled = CompileTableExpression(&table, expression.mText, reads);
  if (expression.mCompiled) return;
  reads.clear();
  std::vector<I_Goods*> goods;
  expression.mNode = CompileTableExpression(table, goods, expression.mText);
  if (!expression.mNode) throw xMethodError(ERR_METHOD_BAD_EXPRESSION, expression.mText.c_str());
  for (I_Goods* used : goods) reads.emplace_back(static_cast<I_Unknown*>(used));
}

// Whether the compiled expression reads the field.
bool ReadsField(CheckExpression const& expression, std::vector<smart_ptr<I_Unknown>> const& reads,
                I_Field* field) {
  if (expression.mNode) return expression.mNode->UsesField(field);
  for (auto const& read : reads)
    if (read->QueryInterface(I_Field::kInterfaceId) == static_cast<void*>(field)) return true;
  return false;
}

smart_ptr<I_Constraint> MakeCheck(I_TableEx& table, String const& name, EConstraintLevel level,
                                  bool temporary, I_PropertyContainer const* properties) {
  smart_ptr<I_Property> text = PropertyOf(properties, u"METHOD_TEXT");
  if (!text) Required(u"METHOD_TEXT");
  if (text->get_String().isEmpty())
    throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, u"Text", u"String");
  CheckExpression expression;
  expression.mText = text->get_String();
  std::vector<smart_ptr<I_Unknown>> reads;
  smart_ptr<I_Property> node = PropertyOf(properties, u"CHECK");
  smart_ptr<I_Unknown> nodeObject = node ? node->get_I_Unknown() : nullptr;
  if (auto* given =
          nodeObject ? static_cast<I_ENode*>(nodeObject->QueryInterface(I_ENode::kInterfaceId)) : nullptr)
    expression.mNode = smart_ptr<I_ENode>(given);
  else
    CompileCheck(table, expression, reads);
  // The fields read, in table order.
  std::vector<smart_ptr<I_FieldEx>> fields;
  for (uint16_t i = 1; i <= table.get_FieldCount(); ++i) {
    I_Field* field = table.get_FieldPtr(i);
    if (!ReadsField(expression, reads, field)) continue;
    if (I_FieldEx* fieldEx = FieldExOf(field)) fields.emplace_back(fieldEx);
  }
  smart_ptr<I_Constraint> made;
  if (fields.size() <= 1) {
    auto* check = new Constraint_Check(name, level, fields.empty() ? nullptr : fields.front().get(),
                                       std::move(expression), &table, temporary);
    made = smart_ptr<I_Constraint>(static_cast<I_Constraint*>(check));
    for (auto const& read : reads) check->RegisterUsed(read, kCheckExpressionUse);
  } else {
    auto* check =
        new Constraint_Check_N(name, level, std::move(fields), std::move(expression), &table, temporary);
    made = smart_ptr<I_Constraint>(static_cast<I_Constraint*>(check));
    for (auto const& read : reads) check->RegisterUsed(read, kCheckExpressionUse);
  }
  return made;
}

// The key table's primary key or unique constraint on the key field itself.
smart_ptr<I_Constraint> ReferencedKey(I_FieldEx& keyField, I_TableEx*& keyTable, String const& name) {
  I_Table* table = keyField.get_TablePtr();
  keyTable = table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kInterfaceId)) : nullptr;
  auto* constrainable =
      keyTable ? static_cast<I_Constrainable*>(keyTable->QueryInterface(I_Constrainable::kInterfaceId))
               : nullptr;
  if (constrainable) {
    for (uint16_t i = 1; i <= constrainable->get_ConstraintCount(); ++i) {
      I_Constraint* candidate = constrainable->get_ConstraintAt(i);
      if (!candidate) continue;
      const EConstraintKind kind = candidate->get_Kind();
      if (kind != kConstraint_PrimaryKey && kind != kConstraint_Unique) continue;
      if (candidate->get_FieldCount() == 1 && candidate->get_Field(1) == &keyField)
        return smart_ptr<I_Constraint>(candidate);
    }
  }
  const String tableName = table ? table->get_Name() : String();
  throw xConstraintError(ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION, tableName.c_str(), name.c_str());
}

smart_ptr<I_Constraint> MakeForeignKey(String const& name, EConstraintLevel level, bool temporary,
                                       smart_ptr<const I_PropertyContainer> const& properties,
                                       UndoSteps& undo) {
  smart_ptr<I_Property> key = PropertyOf(properties.get(), u"Key");
  smart_ptr<I_Property> pointer = PropertyOf(properties.get(), u"Ptr");
  if (!key || !pointer) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"Multiple field based constraint");
  smart_ptr<I_Unknown> keyObject = key->get_I_Unknown();
  smart_ptr<I_FieldEx> keyField(FieldExOf(keyObject.get()));
  if (!keyField) throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, u"Key", u"I_Field or I_FieldEx");
  smart_ptr<I_Unknown> pointerObject = pointer->get_I_Unknown();
  smart_ptr<I_FieldEx> pointerField(FieldExOf(pointerObject.get()));
  if (!pointerField)
    throw xConstraintError(ERR_CONSTRAINT_WRONG_PROPERTY_TYPE, u"Ptr", u"I_Field or I_FieldEx");

  I_TableEx* keyTable = nullptr;
  smart_ptr<I_Constraint> referenced = ReferencedKey(*keyField, keyTable, name);
  // A key that the open brings back finds its field as it was stored: one
  // whose index DROP INDEX took stays without it.
  auto const* loading = dynamic_cast<I_SchemaLoadingState const*>(keyTable->get_DatabasePtr());
  if (!pointerField->get_Indexed() && !(loading && loading->get_IsLoadingSchema())) {
    pointerField->put_Indexed(true);
    undo.Add([pointerField] { pointerField->put_Indexed(false); });
  }
  const ForeignKeyLinkMaker maker = gLinkMaker.load();
  if (!maker) throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, u"Foreign key link");
  smart_ptr<I_ReferentialLink> link = maker(keyTable->get_DatabasePtr(), name, properties, temporary);
  return smart_ptr<I_Constraint>(new Constraint_ForeignKey(name, level, pointerField.get(), std::move(link),
                                                           std::move(referenced), temporary));
}

smart_ptr<I_Constraint> Make(I_TableEx& table, I_Constrainable& constrainable, String const& name,
                             EConstraintKind kind, EConstraintLevel level, bool temporary,
                             smart_ptr<const I_PropertyContainer> const& properties, UndoSteps& undo) {
  switch (kind) {
    case kConstraint_PrimaryKey: {
      StSuspendConstraints suspended(constrainable);
      return MakeKey(table, name, kind, level, temporary, properties.get(), undo);
    }
    case kConstraint_ForeignKey: {
      StSuspendConstraints suspended(constrainable);
      return MakeForeignKey(name, level, temporary, properties, undo);
    }
    case kConstraint_Check:
      return MakeCheck(table, name, level, temporary, properties.get());
    default:
      return MakeKey(table, name, kind, level, temporary, properties.get(), undo);
  }
}

}  // namespace

ForeignKeyLinkMaker SetForeignKeyLinkMaker(ForeignKeyLinkMaker maker) {
  return gLinkMaker.exchange(maker);
}

smart_ptr<I_Constraint> CreateConstraint(smart_ptr<I_TableEx> table, String const& name, EConstraintKind kind,
                                         EConstraintLevel level, bool temporary,
                                         smart_ptr<const I_PropertyContainer> properties) {
  StGlobalEngineLock lock;
  if (kind < kConstraint_PrimaryKey || kind > kConstraint_Index || !table) return {};
  auto* constrainable = static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kInterfaceId));
  if (!constrainable) throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, u"CreateConstraint", u"inTable");
  UndoSteps undo;
  try {
    smart_ptr<I_Constraint> made =
        Make(*table, *constrainable, name, kind, level, temporary, properties, undo);
    constrainable->AddConstraint(made);
    return made;
  } catch (...) {
    // The fields get back the flags the creation set; the error passes on.
    undo.Run();
    throw;
  }
}

}  // namespace tqr
