// A long text bound as a client mindful of its memory binds it, when it
// holds its texts in UTF-8: the bytes go straight into the units of a text
// value that the statement keeps as its bind row. Through a String and
// BindString the text was held twice in UTF-16, the String's and the
// statement's copy, while it was bound. Apart from the peers' program, whose
// readers of results would otherwise be compiled with more value classes in
// view, and their calls through values guessed at.
#pragma once

#include <string_view>

#include "zshared/values/sql/i_sql_statement.h"

namespace tqr::bench {

// The text becomes the only value of the statement's only bind row.
void BindOnlyText(zsql::I_SqlStatement& statement, std::string_view utf8);

}  // namespace tqr::bench
