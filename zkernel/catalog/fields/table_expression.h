// What a field compiles over its table: its default expression (an SQL
// expression evaluated for the table's current record) and the method of a
// calculated field made from SQL text. The SQL layer installs both makers at
// kernel start; without them no expression compiles: a default expression is
// refused as a wrong one, and a calculated field cannot be made from text.
#pragma once

#include <vector>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Method;
class I_Table;
class I_Value;

class I_TableExpression : public I_Unknown {
 public:
  // True when the expression reads a field of the record.
  virtual bool get_DependsOnFields() const = 0;
  // Stores the result into the value according to the value's category.
  virtual void EvaluateInto(I_Value& value) const = 0;
  // As EvaluateInto, for a column's value (a field's default): a number
  // that the value's type cannot hold is refused, never kept wrapped.
  virtual void EvaluateIntoColumn(I_Value& value) const { EvaluateInto(value); }
};

// Compiles `text` over the table and lists the objects it reads; compiler
// errors are thrown; null when the text gives no expression.
using TableExpressionCompiler = smart_ptr<I_TableExpression> (*)(
    I_Table* table, String const& text, std::vector<smart_ptr<I_Unknown>>& readObjects);

// Installs the compiler and answers the one it replaces.
TableExpressionCompiler SetTableExpressionCompiler(TableExpressionCompiler compiler);

// Null when no compiler is installed.
smart_ptr<I_TableExpression> CompileTableExpression(I_Table* table, String const& text,
                                                    std::vector<smart_ptr<I_Unknown>>& readObjects);

// Makes a calculated field's method from SQL text over the table; compiler
// errors are thrown.
using FieldMethodFactory = smart_ptr<I_Method> (*)(I_Table* table, String const& text);

FieldMethodFactory SetFieldMethodFactory(FieldMethodFactory factory);

// Null when no factory is installed.
smart_ptr<I_Method> CreateFieldMethod(I_Table* table, String const& text);

}  // namespace tqr
