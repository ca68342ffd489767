// Hides secrets in SQL texts before they leave the parser for logs, client
// status lines, dump warnings or error variables: the password literals of
// IDENTIFIED BY [PASSWORD] '...', of SET PASSWORD statements and of __password
// become '***'. A text that cannot be scanned is hidden from the first secret
// on, so an unclosed password literal never leaks.
#pragma once

#include <string>
#include <string_view>

namespace tqr::zsql {

std::u16string RedactSqlSecrets(std::u16string_view sql);
std::string RedactSqlSecretsUtf8(std::string_view sql);

}  // namespace tqr::zsql
