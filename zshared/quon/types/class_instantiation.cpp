// Instantiation of generic definitions: the instantiation constructor, the
// per-definition cache of instantiations and the checks around it.
#include <string>

#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/types/object_value_class.h"

namespace quon::internal {

namespace {

bool same_arguments(small_vector<Type, 2> const& a, small_vector<Type, 2> const& b) {
  if (a.size() != b.size()) return false;
  for (unsigned i = 0; i < a.size(); ++i)
    if (!a[i].same_object(b[i])) return false;
  return true;
}

// Instantiations being built on this thread: generic parents that lead back
// to their own definition would otherwise recurse without end.
thread_local int t_instantiation_depth = 0;
constexpr int max_instantiation_depth = 64;

struct depth_guard {
  depth_guard() noexcept { ++t_instantiation_depth; }
  ~depth_guard() { --t_instantiation_depth; }
};

Any share(object_value_class const* cls) {
  cls->add_strong();
  return Any(instance_ptr{const_cast<object_value_class*>(cls)});
}

}  // namespace

object_value_class::object_value_class(object_value_class& generic, type_arguments&& arguments, String name)
    : m_factory(generic.m_factory),
      m_name(std::move(name)),
      m_parameter_values(std::move(arguments)),
      m_parent_generic(&generic),
      m_parent_generic_handle(share(&generic)),
      m_tables_owner(&generic),
      m_fields_initializers(generic.m_fields_initializers) {
  // The properties are the class's own copies (taken from one set of the
  // definition's, whichever is current); the methods are read through the
  // tables owner.
  member_tables const& from = generic.members();
  auto own = std::make_unique<member_tables>();
  own->cast_mask = from.cast_mask;
  own->ancestors = from.ancestors;
  own->ancestor_set = from.ancestor_set;
  own->finalized = from.finalized;
  own->parent_classes = from.parent_classes;
  own->fields_count = from.fields_count;
  own->properties = from.properties;
  own->properties_getters = from.properties_getters;
  own->properties_setters = from.properties_setters;
  own->properties_raw = from.properties_raw;
  own->ancestors.push_back(share(&generic));
  own->ancestor_set.insert(&generic);
  own->parent_classes.push_back(share(&generic));
  {
    data_lock_guard guard(m_fields_plan_lock);
    publish_fields_locked(*own, std::make_unique<std::vector<field_info>>());
  }
  publish_members(std::move(own));
  add_generic_parents();
}

// Each generic parent is instantiated for this class's arguments, or for what
// the parent's mapping makes of them; the first failure is recorded.
void object_value_class::add_generic_parents() {
  object_value_class const* generic = m_parent_generic;
  if (generic->tables().instantiation_data.empty()) return;
  depth_guard depth;
  if (t_instantiation_depth > max_instantiation_depth) {
    m_instantiation_error = Error(String("[{}] Cyclic generic parents.").arg(generic->m_name));
    return;
  }
  for (auto const& [parent, mapping] : generic->tables().instantiation_data) {
    type_arguments arguments;
    if (!mapping.empty()) {
      small_vector<Any, 6> items;
      for (Type const& t : m_parameter_values) items.push_back(t);
      auto* list = new object_value_list(Type::getType(), std::move(items));
      if (!list) throw std::bad_alloc();
      Any mapped = I_Callable_Generic(mapping)(Any(instance_ptr{list}));
      if (is_error_result(mapped)) {
        m_instantiation_error = mapped;
        return;
      }
      if (mapped.is_kind(ObjectType::LIST))
        for (Any const& item : static_cast<object_value_list*>(mapped.get())->copy_items_unsafe())
          arguments.push_back(Type(item));
    } else {
      arguments = m_parameter_values;
    }
    Any made = parent.object()->instantiate(std::move(arguments));
    if (is_error_result(made) || made.empty()) {
      m_instantiation_error = made.empty() ? Any(BadAlloc()) : made;
      return;
    }
    auto* instantiated = static_cast<object_value_class*>(made.get());
    tables().ancestors.push_back(made);
    tables().ancestor_set.insert(instantiated);
    tables().parent_classes.push_back(made);
    for (object_value_class const* ancestor : instantiated->tables().ancestor_set)
      if (ancestor->m_parent_generic && tables().ancestor_set.insert(ancestor).second)
        tables().ancestors.push_back(share(ancestor));
    for (field_initializer const& entry : instantiated->m_fields_initializers)
      if (entry.slot < instantiated->fields().size())
        set_field_initializer_unsafe(instantiated->fields()[entry.slot].key, entry.initializer);
  }
}

Any object_value_class::find_instantiation_unsafe(type_arguments const& arguments, std::size_t from) const {
  for (std::size_t i = from; i < m_instantiations.size(); ++i) {
    auto const* cls = static_cast<object_value_class const*>(m_instantiations[i].get());
    if (same_arguments(cls->m_parameter_values, arguments)) return m_instantiations[i];
  }
  return Any();
}

std::vector<Any> object_value_class::instantiations() const {
  data_lock_guard guard(data_spinlock());
  return m_instantiations;
}

object_value_class* object_value_class::create_instance_unsafe(type_arguments&& arguments, String name) {
  return new object_value_class(*this, std::move(arguments), std::move(name));
}

// The cache is searched and extended under the lock; the new class is built,
// and validated, without it.
Any object_value_class::build_instantiation(type_arguments&& arguments, bool checked) {
  std::size_t known;
  {
    data_lock_guard guard(data_spinlock());
    if (Any found = find_instantiation_unsafe(arguments, 0); !found.empty()) return found;
    known = m_instantiations.size();
  }
  std::string name(m_name.u8());
  name += '<';
  for (unsigned i = 0; i < arguments.size(); ++i) {
    if (i) name += ", ";
    name += arguments[i].name().u8();
  }
  name += '>';
  object_value_class* made =
      create_instance_unsafe(type_arguments(arguments), String(std::string_view(name)));
  if (!made) return checked ? Any(BadAlloc()) : Any();
  Any cls(instance_ptr{made});
  if (!made->m_instantiation_error.empty()) return checked ? made->m_instantiation_error : Any();
  for (I_Callable_Generic const& validator : tables().validators) {
    Any verdict = validator(cls);
    if (checked && is_error_result(verdict)) return verdict;
  }
  data_lock_guard guard(data_spinlock());
  if (m_instantiations.size() != known)
    if (Any found = find_instantiation_unsafe(arguments, known); !found.empty()) return found;
  m_instantiations.push_back(cls);
  return cls;
}

Union<Class_Generic, Computed<Class_Generic>, Error> object_value_class::instantiate(
    type_arguments&& arguments) {
  using result = Union<Class_Generic, Computed<Class_Generic>, Error>;
  if (m_parameter_count == 0)
    return result(Error(String("Must be called for generic classes only: {}.").arg(m_name)));
  for (unsigned i = arguments.size(); i < tables().parameter_defaults.size(); ++i)
    arguments.push_back(tables().parameter_defaults[i]);
  if (m_parameter_count > 0 && arguments.size() != static_cast<unsigned>(m_parameter_count))
    return result(Error(String("Parameters count mismatch: {}.").arg(m_name)));
  return result(build_instantiation(std::move(arguments), true));
}

Class_Generic object_value_class::instantiate_unsafe(type_arguments&& arguments) {
  return Class_Generic(build_instantiation(std::move(arguments), false));
}

}  // namespace quon::internal
