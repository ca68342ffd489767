#include "zkernel/sql/expressions/method_sql.h"

#include <algorithm>
#include <string>

#include "zkernel/base/context/client_context.h"
#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/catalog/schema/i_schema.h"
#include "zkernel/catalog/schema/schema_storable.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/evaluate_node.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr {

namespace {

// Longer method texts go to the schema as long text.
constexpr int kMaxShortSchemaText = 503;

bool WarningsOn() {
  return gWarningsMode.Get() != 0;
}

}  // namespace

namespace {

// The tree of a formula that has none yet (its text named a field not yet
// loaded, or its ring was refused): compiled for the walk alone and not kept,
// so that nothing changes for the formula. A text that does not compile
// reads nothing, which is what the formula computes with it.
smart_ptr<I_ENode> TreeForWalk(Method_SQL const& formula, I_Table const& table) {
  if (formula.get_Text().isEmpty()) return nullptr;
  std::vector<I_Goods*> used;
  try {
    return CompileTableExpression(const_cast<I_Table&>(table), used, formula.get_Text());
  } catch (xException const&) {
    return nullptr;
  }
}

}  // namespace

bool FormulaReadsField(I_ENode& tree, I_Field const* field, I_Table const& table) {
  std::vector<I_ENode*> pending{&tree};
  // The trees compiled for the walk alone live until it ends.
  std::vector<smart_ptr<I_ENode>> walked;
  std::vector<I_Field const*> seen;
  while (!pending.empty()) {
    I_ENode* node = pending.back();
    pending.pop_back();
    // A field of another table is read through a path.
    if (node->UsesField(field)) return true;
    for (uint16_t position = 1; position <= table.get_FieldCount(); ++position) {
      smart_ptr<I_Field> other = table.get_Field(position);
      if (!other || !node->UsesField(other.get())) continue;
      if (other.get() == field) return true;
      if (std::find(seen.begin(), seen.end(), other.get()) != seen.end()) continue;
      seen.push_back(other.get());
      auto* otherEx = static_cast<I_FieldEx*>(other->QueryInterface(kIID_FieldEx));
      smart_ptr<I_Method> method = otherEx ? otherEx->get_Method() : nullptr;
      auto* formula = dynamic_cast<Method_SQL*>(method.get());
      if (!formula) continue;
      if (formula->get_Expression()) {
        pending.push_back(formula->get_Expression());
      } else if (smart_ptr<I_ENode> uncompiled = TreeForWalk(*formula, table)) {
        pending.push_back(uncompiled.get());
        walked.push_back(std::move(uncompiled));
      }
    }
  }
  return false;
}

namespace {

[[noreturn]] void ThrowReadsItself(Method_SQL const& method) {
  String name;
  if (method.get_Table()) {
    name = method.get_Table()->get_Name();
    name += u".";
  }
  if (method.get_Field())
    name += method.get_Field()->get_Name();
  else
    name += method.get_Text();
  name += u" (the formula reads its own value)";
  throw xMethodError(ERR_METHOD_BAD_EXPRESSION, name.c_str());
}

// The methods that the calling thread is evaluating, innermost last. A method
// met again here is read by its own formula: evaluating on would never end.
thread_local std::vector<Method_SQL const*> tEvaluating;

class StEvaluating {
 public:
  explicit StEvaluating(Method_SQL const& method) {
    if (std::find(tEvaluating.begin(), tEvaluating.end(), &method) != tEvaluating.end())
      ThrowReadsItself(method);
    tEvaluating.push_back(&method);
  }
  ~StEvaluating() { tEvaluating.pop_back(); }
  StEvaluating(StEvaluating const&) = delete;
  StEvaluating& operator=(StEvaluating const&) = delete;
};

}  // namespace

// ---- Method_Imp

INTERFACE_ITEM const* Method_Imp::GetInterfaceTable() const {
  static INTERFACE_ITEM const kTable[] = {{I_Method::kInterfaceId, FaceOffset<I_Method>(this)}, {0, 0}};
  return kTable;
}

void Method_Imp::put_Text(String const& text) {
  mText = text;
  DropExpression();
}

// ---- Method_SQL

Method_SQL::Method_SQL(smart_ptr<I_ENode> expression, String text)
    : Method_Imp(std::move(text)), mExpression(std::move(expression)) {}

void Method_SQL::put_Table(I_Unknown* object) {
  mTable = object ? static_cast<I_TableEx*>(object->QueryInterface(kIID_TableEx)) : nullptr;
}

bool Method_SQL::Compile() {
  std::vector<I_Goods*> used;
  smart_ptr<I_ENode> compiled;
  try {
    if (!mTable) throw xMethodError(ERR_METHOD_BAD_EXPRESSION, mText.c_str());
    compiled = CompileTableExpression(*mTable, used, mText);
    // A formula that comes back to its own field is refused before it is
    // kept, and a tree compiled before the ring closed goes with it.
    if (compiled && mField && FormulaReadsField(*compiled, mField, *mTable)) {
      DropExpression();
      ThrowReadsItself(*this);
    }
  } catch (...) {
    WarnIfNotCompiled();
    throw;
  }
  mExpression = std::move(compiled);
  std::vector<smart_ptr<I_Goods>> goods(used.begin(), used.end());
  // A field forgets what its former formula used once a new one compiled.
  if (!mField)
    mPendingGoods = std::move(goods);
  else if (mExpression)
    RegisterUsed(std::move(goods));
  WarnIfNotCompiled();
  return true;
}

bool Method_SQL::TryCompile() {
  try {
    Compile();
  } catch (xException const&) {
    // Lazy compilation: a text that does not compile leaves the method
    // without a tree, which the warning already told.
  }
  return mExpression != nullptr;
}

void Method_SQL::WarnIfNotCompiled() const {
  if (mExpression || !WarningsOn()) return;
  String text(u"Method compilation failed - ");
  if (mTable) text += mTable->get_Name();
  text += u".";
  text += mField ? mField->get_Name() : mText;
  LogWarning(text.getBufferUtf8(), static_cast<char16_t const*>(nullptr));
}

bool Method_SQL::get_IsCompiled() {
  return mExpression || TryCompile();
}

int32_t Method_SQL::get_Stability() {
  return get_IsCompiled() ? mExpression->get_Stability() : kStability_PerEvaluation;
}

void Method_SQL::DropExpression() {
  mExpression = nullptr;
}

void Method_SQL::ResetLoaded() {
  if (mExpression) mExpression->put_ValueLoaded(false);
}

bool Method_SQL::UsesField(I_Field const* field) const {
  return mExpression && mExpression->UsesField(field);
}

void Method_SQL::put_ValueSource(void* source) {
  if (get_IsCompiled()) mExpression->put_ValueSource(source);
}

String Method_SQL::get_TextBelowStability(int32_t level) {
  return get_IsCompiled() ? mExpression->get_TextBelowStability(level) : String();
}

void Method_SQL::EvaluateInto(uint32_t record, I_Value& value) {
  StEvaluating evaluating(*this);
  // Other threads hold the engine lock while they evaluate; the threads of
  // the parallel diagnose do not, and take turns on the tree instead.
  std::unique_lock<std::mutex> alone(mEvaluation, std::defer_lock);
  if (gIsThisDiagnoseMTThread.Get()) alone.lock();
  if (!mExpression)
    TryCompile();
  else if (mTable)
    SetCurrentDb(mTable->get_DatabasePtr());
  EvaluateNodeIntoValue(value, mExpression.get(), record, false);
}

void Method_SQL::put_Field(I_Field* field) {
  mField = field;
  // A tree compiled before its field was known may come back to it (a ring
  // stored by an older schema, or one closed through a field compiled
  // later): it is not used. The next compilation reports the ring.
  if (mField && mExpression && mTable && FormulaReadsField(*mExpression, mField, *mTable)) {
    DropExpression();
    WarnIfNotCompiled();
  }
  if (mField) RegisterUsed(std::move(mPendingGoods));
  mPendingGoods.clear();
}

void Method_SQL::CheckDoesNotReadItself() const {
  if (!mField || !mTable) return;
  smart_ptr<I_ENode> tree(mExpression);
  if (!tree) tree = TreeForWalk(*this, *mTable);
  if (tree && FormulaReadsField(*tree, mField, *mTable)) ThrowReadsItself(*this);
}

void Method_SQL::RegisterUsed(std::vector<smart_ptr<I_Goods>> goods) {
  auto* consumer = dynamic_cast<Consumer_Imp*>(mField);
  if (!consumer) return;
  consumer->DropUsed(kMethodExpressionUse);
  for (smart_ptr<I_Goods>& used : goods)
    consumer->RegisterUsed(smart_ptr<I_Unknown>(used.get()), kMethodExpressionUse);
}

void Method_SQL::put_Text(String const& text) {
  auto* storable = dynamic_cast<I_SchemaStorable_Impl*>(mField);
  if (storable) storable->ThrowIfSchemaReadOnly();
  String const oldText = mText;
  smart_ptr<I_ENode> const oldExpression = mExpression;
  mText = text;
  DropExpression();
  try {
    Compile();
    if (!mExpression) throw xMethodError(ERR_METHOD_BAD_EXPRESSION, text.c_str());
  } catch (...) {
    mText = oldText;
    mExpression = oldExpression;
    throw;
  }
  if (!storable || !storable->get_IsStored()) return;
  smart_ptr<I_Schema> schema = storable->get_SchemaContainer();
  if (!schema) return;
  if (!storable->get_IsPersistent()) {
    schema->IncrementChangeCounter();
    return;
  }
  String const property(u"MethodText");
  if (mText.length() > kMaxShortSchemaText)
    schema->WriteLongText(*storable, property, mText);
  else
    schema->WriteString(*storable, property, &mText);
}

int32_t Method_SQL::get_DeterministicLevel() const {
  return const_cast<Method_SQL*>(this)->get_Stability();
}

String Method_SQL::get_DeterministicNodeText(int32_t level) const {
  return const_cast<Method_SQL*>(this)->get_TextBelowStability(level);
}

bool Method_SQL::get_IsDirty() const {
  return mExpression && mExpression->get_IsDirty();
}

smart_ptr<I_Method> MakeSqlMethod(I_Table* table, String const& text) {
  smart_ptr<Method_SQL> method(new Method_SQL(nullptr, text));
  method->put_Table(table);
  method->get_IsCompiled();
  return smart_ptr<I_Method>(method.get());
}

}  // namespace tqr
