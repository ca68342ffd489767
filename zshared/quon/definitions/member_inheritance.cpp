// What a class takes from its parents: methods, abstract methods, class-level
// properties, properties and the field layout, with the checks of the marks
// by which a definition deletes or overrides parent members.
#include <algorithm>

#include "zshared/quon/callables/object_value_accessors.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_callable_abstract.h"
#include "zshared/quon/callables/object_value_getter_field.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/members/signature.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/warnings.h"

namespace quon::internal {

namespace {

constexpr int k_importance_default = 30;

Union<None, Error> ok() {
  return Union<None, Error>();
}
template <class... A>
Union<None, Error> fail_with(char const* text, A const&... args) {
  return Union<None, Error>(Error(String(text).arg(args...)));
}

object_value_class* cls_of(Any const& parent) {
  return static_cast<object_value_class*>(parent.get());
}

// The signature of an implementing method that took over its base's: the
// base's signature bound to the class that implements it, made when it is
// first asked for (by then the method knows its class). It holds the
// implementing method weakly, since that method keeps it as its signature.
class object_value_bound_signature : public object_value_callable_fixed {
 public:
  object_value_bound_signature(Any implementing, I_Callable_Generic base) noexcept
      : object_value_callable_fixed(false, 0),
        m_implementing(std::move(implementing)),
        m_base(std::move(base)) {
    set_independent(true);
  }
  Type result_type() const override { return Signature::getType(); }
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_bound_signature(m_implementing, m_base));
  }
  bool is_same(object_value_callable const& other) const override { return &other == this; }

 protected:
  Any call_span(std::span<Any const>) override {
    try {
      return produce();
    } catch (...) {
      // A base whose own signature is refused: the implementing method
      // falls back to the signature it generates itself.
      return Error::fromCurrentException();
    }
  }

 private:
  Signature produce() const {
    Union<Untyped, None> alive = WeakRef_Generic(m_implementing).lock();
    object_value_callable* fn =
        alive.empty() ? nullptr : I_Callable_Generic(static_cast<Any const&>(alive)).object();
    object_value_callable* base = m_base.object();
    Signature made;
    Any stored = base->signature_stored();
    if (fn && stored.is_kind(ObjectType::STRING)) {
      // The base's text read with the types of the implementing method.
      small_vector<Type, 2> known;
      for (Type const& t : fn->generate_signature(nullptr)) known.push_back(t);
      Any parsed = signature_from_text(String(stored), &known);
      if (!parsed.empty() && !is_error_result(parsed)) made = Signature(parsed);
    }
    if (made.empty()) made = base->signature();
    Union<Class_Generic, None> implementing =
        fn ? Class_Generic::cast(fn->declaring_context()) : Union<Class_Generic, None>();
    // A copy in every case: the implementing method gives the signature its
    // own defaults, which must not reach the base's.
    if (implementing.empty()) return made.clone();
    Union<Class_Generic, None> declaring = Class_Generic::cast(base->declaring_context());
    return made.bindInstance(
        Class_Generic(static_cast<Any const&>(implementing)),
        declaring.empty() ? Class_Generic() : Class_Generic(static_cast<Any const&>(declaring)), true);
  }

  Any m_implementing;  // a weak reference
  I_Callable_Generic m_base;
};

// Whether P stands for one of the ancestors: it is one, or one is an
// instantiation of it.
bool stands_for_ancestor(class_definition const& def, object_value_class const* p) {
  return std::any_of(def.ancestors.begin(), def.ancestors.end(),
                     [&](Any const& a) { return cls_of(a) == p || cls_of(a)->parent_generic() == p; });
}

template <class Key, class DefiningOf>
std::unordered_set<object_value_class*> carriers(class_definition const& def, Key key,
                                                 DefiningOf defining_of) {
  std::unordered_set<object_value_class*> set;
  for (Any const& parent : def.parent_classes) {
    object_value_class* p = cls_of(parent);
    object_value_class* d = defining_of(p, key);
    if (!d) continue;
    set.insert(d);
    set.insert(p);
    for (Any const& ancestor : p->ancestors()) {
      object_value_class* a = cls_of(ancestor);
      if (a == d || a->is_ancestor(d)) set.insert(a);
    }
  }
  return set;
}

String joined_names(std::unordered_set<object_value_class*> const& set) {
  std::vector<std::string> names;
  for (object_value_class* c : set) names.emplace_back(c->name().u8());
  std::sort(names.begin(), names.end());
  std::string out;
  for (std::string const& n : names) out += (out.empty() ? "" : ", ") + n;
  return String(std::string_view(out));
}

bool same_callable(I_Callable_Generic const& a, I_Callable_Generic const& b) {
  if (a.same_object(b)) return true;
  return a.object() && b.object() && a.object()->is_same(*b.object());
}

}  // namespace

// ---- helpers shared by the merges and the entries

std::unordered_set<object_value_class*> class_definition::method_carriers(meta_method_untyped key) const {
  return carriers(*this, key, [](object_value_class* p, meta_method_untyped k) {
    object_value_class* d = p->defining_class_of_method(k);
    if (!d && p->parent_generic()) d = p->parent_generic()->defining_class_of_method(k);
    return d;
  });
}

std::unordered_set<object_value_class*> class_definition::property_carriers(meta_property_untyped key) const {
  return carriers(*this, key, [](object_value_class* p, meta_property_untyped k) {
    object_value_class* d = p->defining_class_of_property(k);
    if (!d && p->parent_generic()) d = p->parent_generic()->defining_class_of_property(k);
    return d;
  });
}

void class_definition::update_child_method(I_Callable_Generic const& child, I_Callable_Generic const& base) {
  object_value_callable* m = child.object();
  if (!m) return;
  object_value_callable* b = base.object();
  Any stored = m->signature_stored();
  if (stored.empty() || stored.is_kind(ObjectType::NONE)) {
    if (b) {
      Any base_stored = b->signature_stored();
      bool base_has = !base_stored.empty() && !base_stored.is_kind(ObjectType::NONE);
      bool child_abstract = is_abstract_callable(child);
      if (base_has && !m->is_multimethod() && !b->is_multimethod() &&
          (child_abstract || m->parameter_count() == b->parameter_count())) {
        auto* producer = new object_value_bound_signature(weak_ref(child), base);
        m->set_signature_stored_unsafe(Any(instance_ptr{producer}));
      }
      if (m->defaults_count() == 0 && b->defaults_count() != 0) m->set_defaults(b->defaults());
    } else if (!base.empty()) {
      Signature full = base.signature();
      if (!full.empty()) m->set_signature(full);
    }
  }
  Any doc = m->doc();
  if (!doc.is_kind(ObjectType::STRING) || String(doc).length() == 0) {
    Any base_doc =
        b ? b->doc() : (base.is_kind(ObjectType::CLASS) ? Any(Class_Generic(base).object()->doc()) : Any());
    if (base_doc.is_kind(ObjectType::STRING) && String(base_doc).length() > 0) m->set_doc(base_doc);
  }
  if (m->importance() == k_importance_default && b) m->set_importance(b->importance());
}

void class_definition::update_child_property(Property const& child, Property const& base) {
  if (child.doc().length() == 0) child.setDoc(base.doc());
  if (child.importance() == k_importance_default) child.setImportance(base.importance());
}

void class_definition::add_warning(String const& text) {
  log_warning(text);
  warnings.push_back(text);
}

// ---- methods

Union<None, Error> merge_methods(class_definition& def) {
  for (Any const& parent : def.parent_classes) {
    object_value_class* p = cls_of(parent);
    for (auto const& [key, method] : p->methods()) {
      bool final = p->is_method_final(key);
      if (final) def.methods_final.insert(key);
      if (def.methods_own.count(key) || def.methods_abstract_own.count(key)) {
        if (final && !def.unchecked)
          return fail_with("[{}] Method '{}' is finalized in parent class '{}' and can not be overridden.",
                           def.name, key.name(), p->name());
        continue;
      }
      if (def.methods_delete.count(key)) {
        if (final && !def.unchecked)
          return fail_with("[{}] Method '{}' is finalized in parent class '{}' and can not be deleted.",
                           def.name, key.name(), p->name());
        continue;
      }
      object_value_class* origin = p->defining_class_of_method(key);
      if (!origin) {
        if (!def.unchecked)
          return fail_with("[{}] Unable to get original parent of method '{}'.", def.name, key.name());
        continue;
      }
      auto held = def.methods.find(key);
      if (held == def.methods.end()) {
        def.methods.emplace(key, method);
        def.methods_origins[key] = origin;
        continue;
      }
      auto known = def.methods_origins.find(key);
      if (known == def.methods_origins.end()) {
        if (!def.unchecked)
          return fail_with("[{}] Method '{}' found in some parents but not overridden.", def.name,
                           key.name());
        continue;
      }
      object_value_class* g = known->second;
      if (g == origin || g->is_ancestor(origin)) continue;
      if (origin->is_ancestor(g)) {
        known->second = origin;
        held->second = method;
        continue;
      }
      if (!same_callable(held->second, method) && !def.unchecked)
        return fail_with("[{}] Method '{}' found in two parents - {} and {}, but not overridden.", def.name,
                         key.name(), origin->name(), g->name());
    }
  }
  return ok();
}

Union<None, Error> merge_abstract_methods(class_definition& def) {
  for (Any const& parent : def.parent_classes) {
    object_value_class* p = cls_of(parent);
    for (auto const& [key, method] : p->methods_abstract()) {
      if (def.methods_delete.count(key) || def.methods.count(key)) continue;
      def.methods_abstract.try_emplace(key, method);
      object_value_class* origin = p->defining_class_of_method(key);
      def.methods_origins.try_emplace(key, origin ? origin : p);
    }
  }
  return ok();
}

Union<None, Error> check_deleted_methods(class_definition& def) {
  for (auto const& [key, parent] : def.methods_delete) {
    object_value_class* p = parent.object();
    if (!stands_for_ancestor(def, p) || (!p->find_method(key) && !p->find_abstract_method(key)))
      return fail_with("[methods_delete] [{}] The method not found: {}.", def.name, key.name());
    auto set = def.method_carriers(key);
    if (!set.count(p))
      return fail_with(
          "[defclass] [methods_delete] [{}] The method '{}' marked as child method of '{}', but really "
          "is child method of: {}.",
          def.name, key.name(), p->name(), joined_names(set));
  }
  return ok();
}

Union<None, Error> check_overridden_methods(class_definition& def) {
  for (auto const& [key, parent] : def.methods_inherit) {
    object_value_class* p = parent.object();
    if (!stands_for_ancestor(def, p))
      return fail_with("[{}] The method marked as 'overridden' but not override: {}.", def.name, key.name());
    I_Callable_Generic base;
    if (I_Callable_Generic const* found = p->find_method(key)) {
      if (found->object() && found->object()->is_method_pointer())
        return fail_with(
            "[{}] It's too dangerous to override method created from pointer to a C++ method: {}.", def.name,
            key.name());
      base = *found;
    } else if (I_Callable_Generic const* abstract = p->find_abstract_method(key)) {
      base = *abstract;
    } else {
      return fail_with("[{}] The method marked as 'overridden' but not override: {}.", def.name, key.name());
    }
    if (auto own = def.methods_own.find(key); own != def.methods_own.end()) {
      I_Callable_Generic const& m = own->second;
      auto loose = [](I_Callable_Generic const& c) {
        return c.parameterCount() < 0 || (c.object() && c.object()->is_value());
      };
      if (m.isIndependent() != base.isIndependent() && key.name().u8() != "__init__" && !loose(m) &&
          !loose(base))
        return fail_with("[{}] Independent method must not override regular and vise versa: {}.", def.name,
                         key.name());
      class_definition::update_child_method(m, base);
    }
    auto set = def.method_carriers(key);
    if (!set.count(p)) {
      if (!set.empty())
        return fail_with(
            "[defclass] [{}] The method '{}' marked as overridden from '{}', but really overrides "
            "method from: {}.",
            def.name, key.name(), p->name(), joined_names(set));
      return fail_with(
          "[defclass] [{}] The method '{}' marked as overridden from '{}', but really defined in the "
          "class itself.",
          def.name, key.name(), p->name());
    }
  }
  for (auto const& [key, method] : def.methods_own) {
    if (def.methods_inherit.count(key)) continue;
    for (Any const& parent : def.parent_classes) {
      object_value_class* p = cls_of(parent);
      if (p->find_abstract_method(key) || p->find_method(key))
        return fail_with("[{}] The method not marked as 'overridden': {}.{}.", def.name, p->name(),
                         key.name());
    }
  }
  for (auto const& [key, method] : def.methods_abstract_own) {
    for (Any const& parent : def.parent_classes) {
      object_value_class* p = cls_of(parent);
      I_Callable_Generic const* base = p->find_abstract_method(key);
      if (!base) base = p->find_method(key);
      if (!base) continue;
      class_definition::update_child_method(method, *base);
      break;
    }
  }
  return ok();
}

// ---- properties

Union<None, Error> merge_class_properties(class_definition& def) {
  for (Any const& parent : def.parent_classes) {
    object_value_class* p = cls_of(parent);
    HashMap_Generic own = p->dynamic_properties();
    if (own.empty()) continue;
    for (Any const& item : own.object()->toList()) {
      Tuple_Generic pair(item);
      std::optional<String> name = read_string(pair.at(0));
      if (!name || Property::cast(pair.at(1)).empty()) continue;
      meta_property_untyped key(*name);
      if (!p->find_property(key)) continue;
      Property property(pair.at(1));
      if (def.class_properties_own.count(key)) continue;
      auto held = def.class_properties.find(key);
      if (held == def.class_properties.end()) {
        def.class_properties.emplace(key, property);
        continue;
      }
      if (compare_objects_value(held->second, property) == 0) continue;
      if (!def.unchecked)
        return fail_with("[{}] Class property '{}' found in some parents but not overridden.", def.name,
                         key.name());
    }
  }
  return ok();
}

Union<None, Error> merge_properties(class_definition& def) {
  for (Any const& parent : def.parent_classes) {
    object_value_class* p = cls_of(parent);
    for (auto const& [key, property] : p->properties()) {
      if (def.properties_own.count(key) || def.properties_abstract_own.count(key) ||
          def.properties_delete.count(key))
        continue;
      object_value_class* origin = p->defining_class_of_property(key);
      if (!origin) {
        if (!def.unchecked)
          return fail_with("[{}] Unable to get original parent of property '{}'.", def.name, key.name());
        continue;
      }
      auto held = def.properties.find(key);
      if (held == def.properties.end()) {
        def.properties.emplace(key, property);
        def.properties_origins[key] = origin;
        continue;
      }
      auto known = def.properties_origins.find(key);
      if (known == def.properties_origins.end()) {
        if (!def.unchecked)
          return fail_with("[{}] Property '{}' found in some parents but not overridden.", def.name,
                           key.name());
        continue;
      }
      object_value_class* g = known->second;
      if (g == origin || g->is_ancestor(origin)) continue;
      if (origin->is_ancestor(g)) {
        known->second = origin;
        held->second = property;
        continue;
      }
      bool equal = held->second.same_object(property) || compare_objects_value(held->second, property) == 0;
      if (!equal && !def.unchecked)
        return fail_with("[{}] Property '{}' found in two parents - {} and {}, but not overridden.", def.name,
                         key.name(), origin->name(), g->name());
    }
  }
  return ok();
}

Union<None, Error> merge_abstract_properties(class_definition& def) {
  for (Any const& parent : def.parent_classes) {
    object_value_class* p = cls_of(parent);
    for (auto const& [key, property] : p->properties_abstract()) {
      if (def.properties_delete.count(key) || def.properties.count(key)) continue;
      def.properties_abstract.try_emplace(key, property);
      object_value_class* origin = p->defining_class_of_property(key);
      def.properties_origins.try_emplace(key, origin ? origin : p);
    }
  }
  return ok();
}

Union<None, Error> check_property_accessors(class_definition& def) {
  for (auto const& [key, property] : def.properties_own) {
    I_Callable_Generic getter = property.getter();
    if (!getter.is_kind(ObjectType::CLASS)) {
      int count = getter.parameterCount();
      bool fits = getter.isIndependent() ? (count == 0 || count < 0) : (count == 1 || count < 0);
      if (auto const* field_getter = dynamic_cast<object_value_getter_field_base const*>(getter.object()))
        fits = fits && def.fields_indexes.count(field_getter->field_key()) != 0;
      if (auto const* method_getter = dynamic_cast<object_value_getter_method const*>(getter.object()))
        fits = fits && (def.methods.count(method_getter->method_key()) != 0 ||
                        def.methods_abstract.count(method_getter->method_key()) != 0);
      if (getter.empty() || !fits)
        return fail_with("[{}] The property has invalid getter: {}.", def.name, key.name());
    }
    I_Callable_Generic setter = property.setter();
    if (!setter.empty() && !setter.is_kind(ObjectType::NONE)) {
      int count = setter.parameterCount();
      if (!(count < 0 || count == 1 || count == 2))
        return fail_with("[{}] The property has invalid setter: {}.", def.name, key.name());
    }
  }
  return ok();
}

Union<None, Error> check_deleted_properties(class_definition& def) {
  for (auto const& [key, parent] : def.properties_delete) {
    object_value_class* p = parent.object();
    if (!stands_for_ancestor(def, p) || (!p->find_property(key) && !p->find_abstract_property(key)))
      return fail_with("[{}] The property marked as 'deleted' but not presents into parent classes: {}.",
                       def.name, key.name());
    auto set = def.property_carriers(key);
    if (!set.count(p))
      return fail_with(
          "[defclass] [properties_delete] [{}] The property '{}' marked as child method of '{}', but "
          "really is child property of: {}.",
          def.name, key.name(), p->name(), joined_names(set));
  }
  return ok();
}

Union<None, Error> check_overridden_properties(class_definition& def) {
  for (auto const& [key, parent] : def.properties_inherit) {
    object_value_class* p = parent.object();
    Property const* base = stands_for_ancestor(def, p) ? p->find_property(key) : nullptr;
    if (!base && stands_for_ancestor(def, p)) base = p->find_abstract_property(key);
    if (!base)
      return fail_with("[{}] The property marked as 'overridden' but not override: {}.", def.name,
                       key.name());
    if (auto own = def.properties_own.find(key); own != def.properties_own.end())
      class_definition::update_child_property(own->second, *base);
    auto set = def.property_carriers(key);
    if (!set.count(p)) {
      if (!set.empty())
        return fail_with(
            "[defclass] [{}] The property '{}' marked as overridden from '{}', but really overrides "
            "property from: {}.",
            def.name, key.name(), p->name(), joined_names(set));
      return fail_with(
          "[defclass] [{}] The property '{}' marked as overridden from '{}', but really defined in the "
          "class itself.",
          def.name, key.name(), p->name());
    }
  }
  for (auto const& [key, property] : def.properties_own) {
    if (def.properties_inherit.count(key)) continue;
    for (Any const& parent : def.parent_classes) {
      object_value_class* p = cls_of(parent);
      if (p->find_abstract_property(key) || p->find_property(key))
        return fail_with("[{}] The property not marked as 'overridden': {}.{}.", def.name, p->name(),
                         key.name());
    }
  }
  for (auto const& [key, property] : def.properties_abstract_own) {
    for (Any const& parent : def.parent_classes) {
      object_value_class* p = cls_of(parent);
      Property const* base = p->find_abstract_property(key);
      if (!base) base = p->find_property(key);
      if (!base) continue;
      class_definition::update_child_property(property, *base);
      break;
    }
  }
  return ok();
}

// ---- fields

Union<None, Error> layout_fields(class_definition& def) {
  auto append = [&def](field_info field) {
    meta_field_untyped key = field.key;
    def.fields_indexes.emplace(key, static_cast<unsigned>(def.fields.size()));
    def.fields.push_back(std::move(field));
  };
  for (Any const& parent : def.parent_classes) {
    object_value_class* p = cls_of(parent);
    for (field_info const& f : p->fields()) {
      auto slot = def.fields_indexes.find(f.key);
      if (slot == def.fields_indexes.end()) {
        append(f);
        continue;
      }
      if (def.fields[slot->second].defining_class != f.defining_class && !def.unchecked)
        return fail_with("[{}] Field name '{}' already used in the parent class '{}'.", def.name,
                         f.key.name(), p->name());
    }
    for (auto const& [key, slot] : p->fields_fixed()) def.fields_fixed.try_emplace(key, slot);
    def.fields_indexed.insert(p->fields_indexed().begin(), p->fields_indexed().end());
    def.fields_local.insert(p->fields_local().begin(), p->fields_local().end());
    def.fields_persistent.insert(p->fields_persistent().begin(), p->fields_persistent().end());
    def.fields_versioned.insert(p->fields_versioned().begin(), p->fields_versioned().end());
  }
  std::size_t n = def.fields.size();
  std::size_t m = def.fields_own.size();
  for (std::size_t i = 0; i < m; ++i) {
    auto fixed = def.fields_fixed.find(def.fields_own[i].key);
    if (fixed == def.fields_fixed.end()) continue;
    std::size_t s = fixed->second;
    // A fixed slot outside the own fields would address a slot the instance
    // does not have or one a parent uses: refused in every run.
    if (s >= n + m)
      return fail_with(
          "[{}] The field '{}' has fixed index {} that is out of range for the class with {} fields.",
          def.name, def.fields_own[i].key.name(), static_cast<long long>(s), static_cast<long long>(n + m));
    if (s < n)
      return fail_with("[{}] The field '{}' has fixed index {} that is already used by parent class.",
                       def.name, def.fields_own[i].key.name(), static_cast<long long>(s));
    if (i != s - n) def.fields_own[i].swap(def.fields_own[s - n]);
  }
  for (field_info& f : def.fields_own) {
    if (def.fields_indexes.count(f.key)) {
      if (!def.unchecked)
        return fail_with("[{}] Field name '{}' already used in the parent class.", def.name, f.key.name());
      continue;
    }
    append(std::move(f));
  }
  if (def.unchecked) {
    // A fixed field that did not reach its slot loses the mark rather than
    // name a slot that holds another field.
    for (auto it = def.fields_fixed.begin(); it != def.fields_fixed.end();) {
      auto slot = def.fields_indexes.find(it->first);
      if (slot == def.fields_indexes.end() || slot->second != it->second)
        it = def.fields_fixed.erase(it);
      else
        ++it;
    }
  }
  return ok();
}

}  // namespace quon::internal
