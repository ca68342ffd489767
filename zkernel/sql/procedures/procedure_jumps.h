// The jumps of the procedure language: LEAVE, ITERATE and a RETURN without a
// value. They travel out of the statement that runs them to the loop, block
// or call that consumes them, and are deliberately no errors: a handler that
// catches xException never sees one. What no one consumes is turned into
// xZSQL_Semantic ERR_COMMAND_NOT_ALLOWED where it would leave a routine body
// or the statement driver (RefuseEscapedJump).
#pragma once

#include "zshared/foundation/strings/string.h"

namespace tqr::zsql {

// The label as written, never compared: a jump acts on the innermost loop
// that the block rules let it reach.
class xLeaveIssued {
 public:
  explicit xLeaveIssued(String label) : mLabel(std::move(label)) {}
  String const& get_Label() const { return mLabel; }

 private:
  String mLabel;
};

class xIterateIssued {
 public:
  explicit xIterateIssued(String label) : mLabel(std::move(label)) {}
  String const& get_Label() const { return mLabel; }

 private:
  String mLabel;
};

class xReturnIssued {};

// Runs `run`; a jump that leaves it becomes xZSQL_Semantic
// ERR_COMMAND_NOT_ALLOWED naming "LEAVE", "ITERATE" or, unless
// `returnAllowed`, "RETURN" (a RETURN consumed here ends the run normally).
template <class Run>
void RefuseEscapedJump(Run&& run, bool returnAllowed);

[[noreturn]] void ThrowJumpNotAllowed(char const* statement);

// Runs `run`; when a jump leaves it, `left()` runs before the jump goes on.
template <class Run, class Left>
void RunNotingJumps(Run&& run, Left&& left);

template <class Run>
void RefuseEscapedJump(Run&& run, bool returnAllowed) {
  try {
    run();
  } catch (xLeaveIssued const&) {
    ThrowJumpNotAllowed("LEAVE");
  } catch (xIterateIssued const&) {
    ThrowJumpNotAllowed("ITERATE");
  } catch (xReturnIssued const&) {
    if (!returnAllowed) ThrowJumpNotAllowed("RETURN");
  }
}

template <class Run, class Left>
void RunNotingJumps(Run&& run, Left&& left) {
  try {
    run();
  } catch (xLeaveIssued const&) {
    left();
    throw;
  } catch (xIterateIssued const&) {
    left();
    throw;
  } catch (xReturnIssued const&) {
    left();
    throw;
  }
}

}  // namespace tqr::zsql
