#include "zkernel/sql/parser/sql_redaction.h"

#include <utility>
#include <vector>

#include "ZSQLTokenTypes.hpp"
#include "zkernel/sql/parser/token_list.h"
#include "zkernel/sql/parser/utf16_text.h"

namespace tqr::zsql {
namespace {

using T = ZSQLTokenTypes;

// Byte ranges of the secrets in a scanned text.
std::vector<std::pair<const ZToken*, bool>> FindSecrets(const std::vector<ZToken*>& tokens) {
  std::vector<std::pair<const ZToken*, bool>> secrets;  // token, and whether it hides the rest
  bool inSetPassword = false;
  auto isSecret = [](const ZToken* t) { return t->type == T::STRING_LITERAL || t->type == 0; };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const ZToken* t = tokens[i];
    if (t->type == T::SEMI) inSetPassword = false;
    if (t->type == T::IMG_SET_PASSWORD) inSetPassword = true;
    std::size_t candidate = tokens.size();
    if (t->type == T::LITERAL_identified && i + 1 < tokens.size() && tokens[i + 1]->type == T::LITERAL_by) {
      candidate = i + 2;
      if (candidate < tokens.size() && tokens[candidate]->type == T::LITERAL_password) ++candidate;
    } else if (t->type == T::LITERAL___password)
      candidate = i + 1;
    else if (inSetPassword && isSecret(t))
      candidate = i;
    if (candidate < tokens.size() && isSecret(tokens[candidate]))
      secrets.emplace_back(tokens[candidate], tokens[candidate]->type == 0);
  }
  return secrets;
}

}  // namespace

std::string RedactSqlSecretsUtf8(std::string_view sql) {
  ZLexerWithAllocator lexer;
  lexer.put_SqlString(sql.data(), sql.data() + sql.size());
  lexer.GetAllTokens();
  std::string out;
  const char* copied = sql.data();
  for (auto [token, rest] : FindSecrets(lexer.get_Tokens())) {
    if (token->start < copied) continue;
    out.append(copied, token->start);
    out += "'***'";
    copied = rest ? sql.data() + sql.size() : token->get_End();
  }
  out.append(copied, sql.data() + sql.size());
  return out;
}

std::u16string RedactSqlSecrets(std::u16string_view sql) {
  std::string utf8;
  Utf16ToUtf8(sql, utf8);
  std::string redacted = RedactSqlSecretsUtf8(utf8);
  return redacted == utf8 ? std::u16string(sql) : Utf8ToUtf16(redacted);
}

}  // namespace tqr::zsql
