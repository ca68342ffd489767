#include "zshared/quon/types/object_value_class.h"

#include <algorithm>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/object_value_weak_ref.h"
#include "zshared/quon/runtime/builtin_classes.h"

namespace quon::internal {

object_value_class::object_value_class(String name) : m_name(std::move(name)) {}

object_value_class::~object_value_class() {
    // Leave the children lists of the parents.
    for (Any const& parent_handle : m_parent_classes) {
        auto* parent = static_cast<object_value_class*>(parent_handle.get());
        Any removed; // released after the parent's lock
        parent->lock_data();
        auto& list = parent->m_children;
        auto it = std::find_if(list.begin(), list.end(), [this](Any const& w) {
            return static_cast<weak_ref_builtin*>(w.get())->is_target(this);
        });
        if (it != list.end()) {
            std::rotate(it, it + 1, list.end());
            removed = std::move(list.back());
            list.pop_back();
        }
        parent->unlock_data();
    }
}

object_value_class const* object_value_class::source() const noexcept {
    object_value_class const* c = this;
    while (c->m_tables_owner) c = c->m_tables_owner;
    return c;
}

object_value_class const* object_value_class::type_factory_class() const noexcept {
    if (m_parent_generic) return m_parent_generic;
    return source();
}

int object_value_class::importance() const noexcept {
    if (m_importance >= 0) return m_importance;
    if (m_tables_owner) {
        int owner = source()->m_importance;
        if (owner >= 0) return owner;
    }
    return 30;
}

void object_value_class::add_parent_unsafe(Class_Generic parent) {
    auto* p = parent.object();
    m_ancestors.push_back(parent);
    m_ancestor_set.insert(p);
    m_cast_mask |= p->m_cast_mask;
    m_parent_classes.push_back(std::move(parent));
}

void object_value_class::add_child(object_value_class* child) {
    child->add_strong();
    Any child_ref(instance_ptr{child});
    auto* weak = new object_value_weak_ref(child_ref);
    if (!weak) throw std::bad_alloc();
    Any held(instance_ptr{weak});
    data_lock_guard guard(data_spinlock());
    m_children.push_back(std::move(held));
}

small_vector<Any, 6> object_value_class::children() const {
    small_vector<Any, 6> out;
    data_lock_guard guard(data_spinlock());
    for (Any const& w : m_children) out.push_back(static_cast<weak_ref_builtin*>(w.get())->resolve());
    return out;
}

void object_value_class::set_parameter_names_unsafe(std::vector<String>&& names) {
    m_parameter_names = std::move(names);
    m_parameter_count = m_parameter_names.empty() ? -1 : static_cast<int>(m_parameter_names.size());
}

Any object_value_class::typemask() const {
    {
        data_lock_guard guard(data_spinlock());
        if (!m_typemask.empty()) return m_typemask;
    }
    object_value_class const* consulted = m_parent_generic ? m_parent_generic : this;
    if (!consulted->m_type_factory) return Any();
    const_cast<object_value_class*>(this)->add_strong();
    Any self(instance_ptr{const_cast<object_value_class*>(this)});
    Any made = (*consulted->m_type_factory)(self);
    if (made.empty() || is_error_result(made) || !is_type_value(made)) return Any();
    data_lock_guard guard(data_spinlock());
    if (m_typemask.empty()) const_cast<object_value_class*>(this)->m_typemask = made;
    return m_typemask;
}

void object_value_class::set_typemask(Any value) {
    lock_data();
    std::swap(m_typemask, value);
    unlock_data();
}

unsigned object_value_class::add_field_unsafe(field_info info) {
    unsigned slot = static_cast<unsigned>(m_fields.size());
    m_fields_indexes.emplace(info.key, slot);
    if (!info.defining_class) info.defining_class = this;
    m_fields.push_back(std::move(info));
    m_fields_count = slot + 1;
    return slot;
}

int object_value_class::find_field(meta_field_untyped key) const {
    auto const& idx = source()->m_fields_indexes;
    auto it = idx.find(key);
    return it == idx.end() ? -1 : static_cast<int>(it->second);
}

object_value_class* object_value_class::defining_class_of_field(meta_field_untyped key) const {
    int slot = find_field(key);
    return slot < 0 ? nullptr : source()->m_fields[slot].defining_class;
}

Union<Type, None> object_value_class::field_type(unsigned slot) const {
    auto const& f = source()->m_fields;
    if (slot >= f.size()) throw std::out_of_range("field slot out of range");
    return f[slot].type();
}

template <class Map, class Key>
static auto const* find_in(Map const& map, Key key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

I_Callable_Generic const* object_value_class::find_method(meta_method_untyped key) const {
    return find_in(source()->m_methods, key);
}
I_Callable_Generic const* object_value_class::find_abstract_method(meta_method_untyped key) const {
    return find_in(source()->m_methods_abstract, key);
}
Property const* object_value_class::find_property(meta_property_untyped key) const {
    return find_in(source()->m_properties, key);
}
Property const* object_value_class::find_abstract_property(meta_property_untyped key) const {
    return find_in(source()->m_properties_abstract, key);
}
object_value_class::stored_function const* object_value_class::find_property_getter(meta_property_untyped key) const {
    return find_in(source()->m_properties_getters, key);
}
object_value_class::stored_function const* object_value_class::find_property_setter(meta_property_untyped key) const {
    return find_in(source()->m_properties_setters, key);
}
object_value_class* object_value_class::defining_class_of_method(meta_method_untyped key) const {
    auto const* p = find_in(source()->m_methods_origins, key);
    return p ? *p : nullptr;
}
object_value_class* object_value_class::defining_class_of_property(meta_property_untyped key) const {
    auto const* p = find_in(source()->m_properties_origins, key);
    return p ? *p : nullptr;
}

bool object_value_class::is_abstract() const noexcept {
    auto const* s = source();
    return !s->m_methods_abstract.empty() || !s->m_properties_abstract.empty();
}

void object_value_class::add_class_method_unsafe(meta_method_untyped key, object_value_class* defining,
                                                 I_Callable_Generic callable) {
    m_methods.try_emplace(key, std::move(callable));
    m_methods_origins.try_emplace(key, defining);
}

void object_value_class::add_class_property_unsafe(meta_property_untyped key, object_value_class* defining,
                                                   Property property) {
    m_properties_origins.try_emplace(key, defining);
    I_Callable_Generic getter = property.getter();
    bool getter_independent = !getter.empty() && getter.isIndependent();
    m_properties_getters.try_emplace(key, stored_function{getter, getter_independent});
    I_Callable_Generic setter = property.setter();
    if (!setter.empty()) m_properties_setters.try_emplace(key, stored_function{setter, setter.isIndependent()});
    m_properties.try_emplace(key, std::move(property));
}

void object_value_class::add_abstract_method_unsafe(meta_method_untyped key, I_Callable_Generic callable) {
    m_methods_abstract.try_emplace(key, std::move(callable));
}

void object_value_class::add_abstract_property_unsafe(meta_property_untyped key, Property property) {
    m_properties_abstract.try_emplace(key, std::move(property));
}

void object_value_class::patch_method_unsafe(meta_method_untyped key, I_Callable_Generic callable) {
    auto it = m_methods.find(key);
    if (it != m_methods.end()) it->second = std::move(callable);
}

void object_value_class::patch_property_unsafe(meta_property_untyped key, Property property) {
    auto it = m_properties.find(key);
    if (it == m_properties.end()) return;
    I_Callable_Generic getter = property.getter();
    m_properties_getters[key] = stored_function{getter, !getter.empty() && getter.isIndependent()};
    I_Callable_Generic setter = property.setter();
    if (setter.empty())
        m_properties_setters.erase(key);
    else
        m_properties_setters[key] = stored_function{setter, setter.isIndependent()};
    it->second = std::move(property);
}

Union<Any, None> object_value_class::annotation_value(String const& name) const {
    {
        data_lock_guard guard(m_annotations_lock);
        auto it = m_annotations.find(name);
        if (it != m_annotations.end()) return Union<Any, None>(it->second.empty() ? Any() : it->second);
    }
    if (m_tables_owner) return m_tables_owner->annotation_value(name);
    return Union<Any, None>();
}

bool object_value_class::has_annotation(String const& name) const {
    {
        data_lock_guard guard(m_annotations_lock);
        if (m_annotations.count(name)) return true;
    }
    if (!m_tables_owner) return false;
    data_lock_guard guard(m_tables_owner->m_annotations_lock);
    return m_tables_owner->m_annotations.count(name) != 0;
}

void object_value_class::set_annotation(String name, Any value) {
    Any old;
    data_lock_guard guard(m_annotations_lock);
    auto [it, inserted] = m_annotations.try_emplace(std::move(name), Any());
    old = std::exchange(it->second, std::move(value));
    (void)inserted;
}

} // namespace quon::internal
