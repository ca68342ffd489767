// The formula hooks a test compiles with: a parser of formula texts and a
// maker of field methods, installed for the test's scope and put back as
// they were however the test ends; and parsers that read a formula text as
// one column name.
#pragma once

#include "zkernel/catalog/fields/table_expression.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/fields/field_descriptor.h"
#include "zkernel/sql/expressions/method_sql.h"

namespace tqr::test {

class FormulaHooks {
 public:
  // Without arguments it only keeps the hooks found, so that a test may change them freely.
  explicit FormulaHooks(ExpressionTextParser parser = nullptr, FieldMethodFactory factory = nullptr)
      : mParser(SetExpressionTextParser(parser)), mFactory(SetFieldMethodFactory(factory)) {}
  ~FormulaHooks() {
    SetExpressionTextParser(mParser);
    SetFieldMethodFactory(mFactory);
  }
  FormulaHooks(FormulaHooks const&) = delete;
  FormulaHooks& operator=(FormulaHooks const&) = delete;

 private:
  ExpressionTextParser mParser;
  FieldMethodFactory mFactory;
};

// A formula text is one column name.
inline smart_ptr<I_ENode> ParseColumnName(I_Database*, String const& text) {
  return smart_ptr<I_ENode>(new ENode_Field_Desc(text));
}

// The same, with every parse counted.
struct CountingParser {
  static inline int parses = 0;
  static smart_ptr<I_ENode> Parse(I_Database* database, String const& text) {
    ++parses;
    return ParseColumnName(database, text);
  }
};

}  // namespace tqr::test
