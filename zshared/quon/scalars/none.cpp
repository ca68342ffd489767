// The script class "None" of the one no-object value: calling it gives None.
#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/union.h"
#include "zshared/quon/definitions/script_members.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon {

using namespace internal;

namespace {

void bind_none_members() {
  Class_Generic cls = builtin_class_handle(builtin::NONE);
  extend_builtin_class({
      cls,
      class_entry(DefClassEntries::example,
                  {Any("C++"), Any("const Union<Integer, None> v = None::value();")}),
  });
  cls.object()->set_factory_unsafe(I_Callable<Any>(make_constant_callable(None::value())));
}

member_binding g_none_members{bind_none_members};

}  // namespace

Union<None, None> None::cast(Any const& value) {
  return is_none(value) ? Union<None, None>(None::value()) : Union<None, None>();
}

Class_Generic const& None::getClass() {
  static Class_Generic const cls(builtin_class_handle(builtin::NONE));
  g_none_members.ensure();
  return cls;
}

}  // namespace quon
