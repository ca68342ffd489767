// The interface classes that other classes list among their parents: named
// objects (I_HasName), documented ones (I_HasDoc), annotated ones
// (I_HasAnnotations), ones made from code (I_HasCode), cloneable ones
// (I_Cloneable) and signals (I_Signal), beside the immutable and runtime-only
// interfaces whose handles live with Any; the generic callable interface
// (I_Callable<R>) has a file of its own (callable_interface.cpp). The handles themselves are declared in
// core/interface_handles.h and core/handles.h. Native code reaches
// an interface through its cast, which looks through computed values and
// weak references, then tries the prototype chain, and gives None for a value
// without the interface. The built-in classes take their interface parents
// when the built-in table is first used.
#pragma once

#include "zshared/quon/core/handles.h"
#include "zshared/quon/core/interface_handles.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/members/meta_key.h"
#include "zshared/quon/text/string.h"

namespace quon {

namespace internal {
class object_value_class;
}

namespace internal {

// Makes `iface` a parent of `cls`: its ancestors, cast bits and implemented
// members reach `cls` and the classes derived from it. Nothing happens when
// it is an ancestor already.
void attach_interface(object_value_class* cls, Class_Generic const& iface);
// The interface parents of the built-in classes, attached once per process;
// callers wait while another thread attaches them, and a nested call on the
// attaching thread returns at once.
void ensure_builtin_interfaces();
// Whether they are attached; false on the attaching thread meanwhile.
bool builtin_interfaces_attached() noexcept;

}  // namespace internal
}  // namespace quon
