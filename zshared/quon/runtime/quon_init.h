// The object system's start for a process: makes its shared errors, the
// module "quon", and runs the start-up handlers registered so far. The first
// call that runs to its end starts the system; later calls change nothing.
// Calls are serialised by a process-wide lock that is not re-entrant: nothing
// that the start runs may call quon_init again.
#pragma once

// True when the object system is started (by this call or an earlier one);
// false when a step of this call failed, and a later call then starts over.
extern "C" bool quon_init() noexcept;
