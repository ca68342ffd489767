// ZLexer3_Cmd: a token list that also carries a list of 32-bit command
// entries, copied and moved together with it.
#pragma once

#include <cstdint>
#include <vector>

#include "zkernel/sql/parser/token_list.h"

namespace tqr::zsql {

class ZLexer3_Cmd : public ZLexerWithAllocator {
 public:
  using ZLexerWithAllocator::ZLexerWithAllocator;

  std::vector<std::int32_t>& get_Commands() { return mCommands; }
  const std::vector<std::int32_t>& get_Commands() const { return mCommands; }

 private:
  std::vector<std::int32_t> mCommands;
};

}  // namespace tqr::zsql
