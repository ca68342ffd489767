// The registration of the kernel's function and predicate node classes. Each
// family of classes (operators, predicates, string, numeric, date-time ...)
// has one registration step that installs its classes' makers: the
// catalogue's makers by class name (SetFuncClassMaker) for the rows naming
// them, and the builders' node makers (SetENodeMaker) for the classes the SQL
// builders make from operands. The kernel start runs them all before it
// registers the catalogue's names.
#pragma once

namespace tqr {

void RegisterFunctionClasses();

}  // namespace tqr
