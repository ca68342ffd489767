// ZLexer3_Cmd: a token list that also carries a list of 32-bit command
// entries, copied and moved together with it.
#pragma once

#include "zkernel/sql/parser/token_list.h"

#include <cstdint>
#include <vector>

namespace tqr::zsql {

class ZLexer3_Cmd : public ZLexerWithAllocator
{
public:
    using ZLexerWithAllocator::ZLexerWithAllocator;

    std::vector<std::int32_t>& get_Commands() { return commands_; }
    const std::vector<std::int32_t>& get_Commands() const { return commands_; }

private:
    std::vector<std::int32_t> commands_;
};

} // namespace tqr::zsql
