#include "zkernel/catalog/fields/field_rename_texts.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "ZSQLTokenTypes.hpp"
#include "zkernel/catalog/constraints/constraint_check.h"
#include "zkernel/catalog/constraints/i_constraint.h"
#include "zkernel/catalog/schema/consumer.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zkernel/sql/expressions/environment/compile_table_expression.h"
#include "zkernel/sql/expressions/method_sql.h"
#include "zkernel/sql/parser/token_list.h"
#include "zkernel/sql/parser/utf16_text.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/schema/i_field.h"

namespace tqr {

namespace {

using T = ZSQLTokenTypes;

std::string Utf8Of(String const& text) {
  std::string utf8;
  zsql::Utf16ToUtf8(std::u16string_view(text.c_str(), static_cast<size_t>(text.length())), utf8);
  return utf8;
}

String StringOf(std::string_view utf8) {
  std::u16string const text = zsql::Utf8ToUtf16(utf8);
  return String(text.c_str(), static_cast<int>(text.size()));
}

// A word that the scanner reads back as one unquoted identifier, and so
// needs no quotes.
bool IsPlainIdentifier(std::string const& name) {
  zsql::ZLexerWithAllocator lexer;
  lexer.put_SqlString(name.data(), name.data() + name.size());
  lexer.GetAllTokens();
  std::vector<zsql::ZToken*> const& tokens = lexer.get_Tokens();
  // The list ends with its EOF token.
  return tokens.size() == 2 && tokens[0]->type == T::IDENT && tokens[0]->quoteLength == 0 &&
         tokens[0]->get_ByteLength() == name.size();
}

// `name` as an identifier opened by `quote` (0: unquoted when it can be);
// empty when no quote character can hold it.
std::string IdentifierText(std::string const& name, char quote) {
  if (quote == 0) {
    if (IsPlainIdentifier(name)) return name;
    quote = '"';
  }
  if (name.find(quote) != std::string::npos) quote = quote == '"' ? '`' : '"';
  if (name.find(quote) != std::string::npos) return std::string();
  return quote + name + quote;
}

bool IsIdentifierToken(zsql::ZToken const& token) {
  return token.type == T::IDENT || token.record == zsql::ZToken::kKeyword;
}

}  // namespace

std::optional<String> RenameIdentifierInSql(String const& text, String const& from, String const& to,
                                            bool caseSensitive, RenameScope scope) {
  std::string const source = Utf8Of(text);
  zsql::ZLexerWithAllocator lexer;
  lexer.put_SqlString(source.data(), source.data() + source.size());
  lexer.GetAllTokens();
  std::vector<zsql::ZToken*> const& tokens = lexer.get_Tokens();
  std::string const newName = Utf8Of(to);
  std::string out;
  char const* copied = source.data();
  bool renamed = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    zsql::ZToken const& token = *tokens[i];
    // A text that does not scan is not rewritten: what it names is unknown.
    if (token.type == 0) return std::nullopt;
    if (!IsIdentifierToken(token)) continue;
    unsigned length = 0;
    char const* inner = lexer.GetNormalTokenStr(token, length);
    String const word = StringOf(std::string_view(inner, length));
    if (StringCompare(word, from, caseSensitive) != 0) continue;
    if (i + 1 < tokens.size() && tokens[i + 1]->type == T::LPAREN) continue;
    bool const qualified = i > 0 && tokens[i - 1]->type == T::DOT;
    bool const qualifier = i + 1 < tokens.size() && tokens[i + 1]->type == T::DOT;
    if (scope == RenameScope::kQualifier) {
      // A qualifier of a field: the name after its "." is the field's.
      if (!qualifier || i + 2 >= tokens.size() || !IsIdentifierToken(*tokens[i + 2])) continue;
    } else if ((scope != RenameScope::kEvery && qualifier) || (scope == RenameScope::kPlain && qualified)) {
      continue;
    }
    std::string const written = IdentifierText(newName, token.quoteLength ? *token.start : '\0');
    if (written.empty()) return std::nullopt;
    out.append(copied, token.start);
    out += written;
    copied = token.get_End();
    renamed = true;
  }
  if (!renamed) return std::nullopt;
  out.append(copied, source.data() + source.size());
  return StringOf(out);
}

// ---- FieldRenameInTexts

namespace {

String OwnerName(char16_t const* kind, String const& name) {
  String text(kind);
  text += u" '";
  text += name;
  text += u"'";
  return text;
}

}  // namespace

FieldRenameInTexts::FieldRenameInTexts(I_TableEx& table, I_Field& field, bool caseSensitive)
    : mTable(table), mCaseSensitive(caseSensitive) {
  size_t fieldPosition = 0;
  for (uint16_t position = 1; position <= table.get_FieldCount() && fieldPosition == 0; ++position)
    if (table.get_FieldPtr(position) == &field) fieldPosition = position;
  // A text naming a field that is not the table's reads nothing of it here.
  if (fieldPosition != 0) Collect(field.get_Name(), RenameScope::kEvery, fieldPosition);
}

FieldRenameInTexts::FieldRenameInTexts(I_TableEx& table, bool caseSensitive)
    : mTable(table), mCaseSensitive(caseSensitive), mOfTable(true) {
  Collect(table.get_Name(), RenameScope::kQualifier, 0);
}

// The checks and formulas whose text names `name` in `scope` and compiles;
// with a `fieldPosition`, only those reading that field.
void FieldRenameInTexts::Collect(String const& name, RenameScope scope, size_t fieldPosition) {
  I_TableEx& table = mTable;
  auto add = [&](Dependent dependent) {
    // A text is rewritten only when it names the field or the table: one
    // naming it by no identifier reads it some other way and is left as it
    // is.
    if (!RenameIdentifierInSql(dependent.mText, name, name, mCaseSensitive, scope)) return;
    std::optional<Reads> reads = ReadsOf(dependent.mText);
    // A text that does not compile now (a formula naming a field still to
    // come) reads nothing, and the rename cannot change that.
    if (!reads) return;
    if (fieldPosition != 0 && (fieldPosition > reads->mFields.size() || !reads->mFields[fieldPosition - 1]))
      return;
    dependent.mReads = std::move(*reads);
    mDependents.push_back(std::move(dependent));
  };
  if (auto* constraints = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kInterfaceId)))
    for (uint16_t i = 1; i <= constraints->get_ConstraintCount(); ++i) {
      I_Constraint* constraint = constraints->get_ConstraintAt(i);
      auto* check = dynamic_cast<Constraint_Check_Imp*>(constraint);
      if (!check) continue;
      Dependent dependent;
      dependent.mCheck = check;
      dependent.mHolder = smart_ptr<I_Unknown>(static_cast<I_Unknown*>(constraint));
      dependent.mOwner = OwnerName(u"constraint", constraint->get_Name());
      dependent.mText = check->get_CheckText();
      add(std::move(dependent));
    }
  for (uint16_t position = 1; position <= table.get_FieldCount(); ++position) {
    I_Field* other = table.get_FieldPtr(position);
    auto* otherEx = other ? static_cast<I_FieldEx*>(other->QueryInterface(kIID_FieldEx)) : nullptr;
    smart_ptr<I_Method> method = otherEx ? otherEx->get_Method() : nullptr;
    auto* formula = dynamic_cast<Method_SQL*>(method.get());
    if (!formula) continue;
    Dependent dependent;
    dependent.mFormula = formula;
    dependent.mHolder = smart_ptr<I_Unknown>(static_cast<I_Unknown*>(method.get()));
    dependent.mOwner = OwnerName(u"calculated field", other->get_Name());
    dependent.mText = formula->get_Text();
    add(std::move(dependent));
  }
}

FieldRenameInTexts::~FieldRenameInTexts() = default;

std::optional<FieldRenameInTexts::Reads> FieldRenameInTexts::ReadsOf(String const& text) const {
  std::vector<I_Goods*> goods;
  smart_ptr<I_ENode> tree;
  try {
    tree = CompileTableExpression(mTable, goods, text);
  } catch (xException const&) {
    // A name that binds to nothing: the text does not compile, which is the
    // answer asked for.
    return std::nullopt;
  }
  if (!tree) return std::nullopt;
  Reads reads;
  std::sort(goods.begin(), goods.end());
  goods.erase(std::unique(goods.begin(), goods.end()), goods.end());
  reads.mGoods = std::move(goods);
  for (uint16_t position = 1; position <= mTable.get_FieldCount(); ++position) {
    I_Field* field = mTable.get_FieldPtr(position);
    reads.mFields.push_back(field && tree->UsesField(field));
  }
  return reads;
}

void FieldRenameInTexts::Prepare(String const& oldName, String const& newName) {
  for (Dependent& dependent : mDependents) {
    // A qualifier of the same name may be the table or a link, and a name
    // after a qualifier another table's column: every identifier first, then
    // fewer.
    // A table's name is written only where it qualifies a field.
    std::vector<RenameScope> const scopes =
        mOfTable
            ? std::vector<RenameScope>{RenameScope::kQualifier}
            : std::vector<RenameScope>{RenameScope::kEvery, RenameScope::kNotQualifier, RenameScope::kPlain};
    for (RenameScope scope : scopes) {
      std::optional<String> text =
          RenameIdentifierInSql(dependent.mText, oldName, newName, mCaseSensitive, scope);
      if (!text) continue;
      if (ReadsOf(*text) == dependent.mReads) {
        dependent.mNewText = std::move(*text);
        break;
      }
    }
    if (dependent.mNewText.isEmpty()) {
      if (mOfTable) throw xTableError(ERR_TABLE_IN_USE, oldName.c_str(), dependent.mOwner.c_str());
      throw xFieldError(ERR_FIELD_IN_USE, oldName.c_str(), dependent.mOwner.c_str());
    }
  }
  // A formula without a tree may name the new name: under it, it now reads
  // this field, which must not bring it back to itself. Trees already made
  // point at their fields and do not change with a name.
  for (uint16_t position = 1; position <= mTable.get_FieldCount(); ++position) {
    I_Field* other = mTable.get_FieldPtr(position);
    auto* otherEx = other ? static_cast<I_FieldEx*>(other->QueryInterface(kIID_FieldEx)) : nullptr;
    smart_ptr<I_Method> method = otherEx ? otherEx->get_Method() : nullptr;
    auto* formula = dynamic_cast<Method_SQL*>(method.get());
    if (formula && !formula->get_Expression() &&
        RenameIdentifierInSql(formula->get_Text(), newName, newName, mCaseSensitive,
                              mOfTable ? RenameScope::kQualifier : RenameScope::kEvery))
      formula->CheckDoesNotReadItself();
  }
}

namespace {

void PutText(Constraint_Check_Imp* check, Method_SQL* formula, String const& text) {
  if (check)
    check->put_CheckText(text);
  else
    formula->put_Text(text);
}

}  // namespace

void FieldRenameInTexts::Commit() {
  mReached = 0;
  for (Dependent& dependent : mDependents) {
    // The one that fails may have taken its new text in memory already.
    ++mReached;
    PutText(dependent.mCheck, dependent.mFormula, dependent.mNewText);
  }
}

void FieldRenameInTexts::Restore() {
  while (mReached > 0) {
    Dependent& dependent = mDependents[--mReached];
    try {
      PutText(dependent.mCheck, dependent.mFormula, dependent.mText);
    } catch (xException const&) {
      // The check or formula holds its old text in memory whether or not
      // the store went through; the caller goes on with the failure that
      // stopped the rename, which says why the schema could not be written.
    }
  }
}

}  // namespace tqr
