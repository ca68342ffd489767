// One firing of a trigger body: its own clone of the body and of the WHEN
// condition, prepared in an environment of its own, so that a body that
// fires its trigger again (a change of its own table) never runs or resets
// a tree that a firing further up the stack is still running.
//
// The body is a statement node like any other; what a statement's jump
// (LEAVE or ITERATE that no loop of the body consumed) would do to the
// change that fired the trigger, half done, is stopped at the body's edge.
#pragma once

#include <cstdint>
#include <memory>

#include "zkernel/faces/nodes/i_enode.h"
#include "zkernel/sql/statements/i_sql_node.h"
#include "zkernel/sql/statements/sql_environment.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

struct TriggerRun {
  std::unique_ptr<SqlEnvironment> environment;
  smart_ptr<I_SqlNode> body;
  // Null for a trigger without WHEN.
  smart_ptr<I_ENode> condition;

  explicit operator bool() const { return body != nullptr; }
};

// How many firings of triggers may be under way at once on one thread.
inline constexpr uint32_t kMaxTriggerNesting = 16;

// Counts a firing of the named trigger for its scope; one beyond
// kMaxTriggerNesting is xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED naming the
// trigger, before anything of it runs.
class StTriggerNesting {
 public:
  explicit StTriggerNesting(String const& triggerName);
  ~StTriggerNesting();
  StTriggerNesting(StTriggerNesting const&) = delete;
  StTriggerNesting& operator=(StTriggerNesting const&) = delete;

  // The firings under way on the calling thread.
  static uint32_t get_Depth();
};

// Runs a prepared body. What leaves it other than an error of the kernel or
// of the standard library is a statement's jump that found no loop to end:
// xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED with "LEAVE or ITERATE".
void RunTriggerBody(I_SqlNode& body, SqlEnvironment& environment);

}  // namespace tqr::zsql
