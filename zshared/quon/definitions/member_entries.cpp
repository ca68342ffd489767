// The entries that declare members: fields, methods, properties, and the
// modules that will hold the class.
#include <algorithm>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_callable_abstract.h"
#include "zshared/quon/callables/object_value_multimethod.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/definitions/interface_classes.h"
#include "zshared/quon/members/field.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/warnings.h"

namespace quon::internal {

namespace {

constexpr int k_importance_default = 30;
constexpr int k_importance_primary = 40;

Union<None, Error> ok() {
  return Union<None, Error>();
}
Union<None, Error> fail(char const* text, class_definition const& def) {
  return Union<None, Error>(definition_error(text, def));
}
template <class... A>
Union<None, Error> fail_with(char const* text, A const&... args) {
  return Union<None, Error>(Error(String(text).arg(args...)));
}

// A (String, second) pair given as a tuple of two.
struct pair_view {
  std::optional<String> name;
  Any second;
};
std::optional<pair_view> read_pair(Any const& element) {
  Union<Tuple_Generic, None> tuple = Tuple_Generic::cast(element);
  if (tuple.empty() || Tuple_Generic(tuple).length() != 2) return std::nullopt;
  Tuple_Generic t(tuple);
  return pair_view{read_string(t.at(0)), t.at(1)};
}

// ---- fields

// Gives every new instance its own deep copy of a mutable initial value.
class object_value_clone_initializer : public object_value_callable_fixed {
 public:
  explicit object_value_clone_initializer(Any value) noexcept
      : object_value_callable_fixed(false, 0), m_value(std::move(value)) {
    set_independent(true);
  }
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_clone_initializer(m_value));
  }
  bool is_same(object_value_callable const& other) const override { return &other == this; }

 protected:
  Any call_span(std::span<Any const>) override {
    if (m_value.is_kind(ObjectType::LIST)) return static_cast<object_value_list*>(m_value.get())->deepcopy();
    if (m_value.is_kind(ObjectType::HASH_MAP))
      return static_cast<object_value_hash_map*>(m_value.get())->deepcopy();
    if (m_value.is_kind(ObjectType::TUPLE))
      return static_cast<object_value_tuple*>(m_value.get())->deepcopy();
    return m_value;
  }

 private:
  Any m_value;
};

bool is_mutable_container(Any const& value) {
  return value.is_kind(ObjectType::LIST) || value.is_kind(ObjectType::HASH_MAP) ||
         (value.is_kind(ObjectType::TUPLE) && !value.get()->is_frozen());
}

// Values that live only while the process runs and cannot be stored.
bool is_runtime_only(Type const& type) {
  return type.conformsTo(I_RuntimeOnly::getClass());
}

}  // namespace

Union<None, Error> read_fields(class_definition& def, int kind, std::vector<Any> const& entry) {
  if (def.extension()) return fail("[{}::fields] Unable to add new fields from an extension.", def);
  bool warn_public = is_warning_enabled(WarningID::CLASS_PERSISTENT_FIELD_PUBLIC);
  for (std::size_t i = 1; i < entry.size(); ++i) {
    Any const& element = entry[i];
    std::optional<String> name = read_string(element);
    std::optional<field_info> declared;
    if (name) {
      declared.emplace(meta_field_untyped(*name));
    } else if (std::optional<pair_view> pair = read_pair(element);
               pair && pair->name && !Field::cast(pair->second).empty()) {
      name = pair->name;
      Field field(pair->second);
      declared.emplace(meta_field_untyped(*name));
      declared->doc = field.doc();
      declared->set_type_spec(field.type_spec());
      HashMap_Generic annotations = field.annotations();
      for (Any const& pair_item : annotations.object()->toList()) {
        Tuple_Generic kv(pair_item);
        declared->annotations.insert_or_assign(String(kv.at(0)), kv.at(1));
      }
      Union<Any, None> initial = field.initialValue();
      if (!initial.empty()) declared->initial_value = initial;
      Union<I_Callable_Generic, None> initializer = field.initializer();
      if (!initializer.empty()) declared->initializer = initializer;
      if (field.isIndexed()) def.fields_indexed.insert(declared->key);
      Union<Integer, None> fixed = field.fixedIndex();
      if (!fixed.empty())
        def.fields_fixed.try_emplace(declared->key, static_cast<unsigned>(Integer(fixed).value()));
    } else {
      return fail_with("[{}::fields] Expected field's declaration but found: {}.", def.name, element);
    }
    if (is_mutable_container(declared->initial_value)) {
      auto* fn = new object_value_clone_initializer(declared->initial_value);
      declared->initializer = Any(instance_ptr{fn});
      declared->initial_value = Any();
    }
    if (name->length() == 0) return fail("[{}::fields] Expected non-empty field's name.", def);
    if (kind == static_cast<int>(DefClassEntries::fields_persistent) && warn_public && name->u8()[0] != '_')
      def.add_warning(String("[defclass] [{}::fields] The persistent field doesn't marked as private: {}.")
                          .arg(def.name, *name));
    meta_field_untyped key = declared->key;
    Any type_spec = declared->type_spec();
    def.fields_own.push_back(std::move(*declared));
    if (kind == static_cast<int>(DefClassEntries::fields_local)) def.fields_local.insert(key);
    if (kind == static_cast<int>(DefClassEntries::fields_versioned)) def.fields_versioned.insert(key);
    if (kind != static_cast<int>(DefClassEntries::fields)) {
      def.fields_persistent.insert(key);
      Union<Type, None> type = Type::cast(type_spec);
      if (!type.empty()) {
        Type t(type);
        if (!t.isAny() && !t.isUntyped() && is_runtime_only(t))
          return fail_with("[{}] Unable to use subtype of 'I_RuntimeOnly' with the persistent field: {}:{}.",
                           def.name, *name, t.name());
      }
    }
  }
  return ok();
}

// ---- methods

namespace {

// E and N under one name as an overload set. A set already held is copied
// first, so a set given by the definition is never changed, and a run that
// fails later leaves no trace in it.
I_Callable_Generic merge_overload(I_Callable_Generic const& existing, I_Callable_Generic const& added,
                                  String const& name) {
  I_Callable_Generic set;
  if (object_value_multimethod* held = as_overload_set(existing)) {
    set = I_Callable_Generic(Any(instance_ptr{held->clone()}));
  } else {
    set = make_overload_set(name);
    as_overload_set(set)->add_function(existing);
  }
  object_value_multimethod* made = as_overload_set(set);
  made->rename(name);
  made->add_function(added);
  object_value_callable* e = existing.object();
  object_value_callable* n = added.object();
  Any e_doc = e ? e->doc() : Any();
  bool e_has_doc = e_doc.is_kind(ObjectType::STRING) && String(e_doc).length() > 0;
  Any doc = e_has_doc ? e_doc : (n ? n->doc() : Any());
  if (doc.is_kind(ObjectType::STRING)) made->object_value_callable::set_doc(doc);
  for (object_value_callable* source : {e, n}) {
    if (!source) continue;
    for (Any const& pair_item : source->annotations().object()->toList()) {
      Tuple_Generic kv(pair_item);
      made->set_annotation(String(kv.at(0)), kv.at(1));
    }
  }
  return set;
}

void record_method(class_definition& def, meta_method_untyped key, I_Callable_Generic const& callable,
                   String const& name) {
  auto own = def.methods_own.find(key);
  if (own == def.methods_own.end()) {
    def.methods_own.emplace(key, callable);
    def.methods.try_emplace(key, callable);
    return;
  }
  I_Callable_Generic set = merge_overload(own->second, callable, name);
  own->second = set;
  if (auto all = def.methods.find(key); all != def.methods.end()) all->second = set;
}

Union<None, Error> read_methods(class_definition& def, std::vector<Any> const& entry, bool final) {
  for (std::size_t i = 1; i < entry.size(); ++i) {
    I_Callable_Generic callable = read_callable(entry[i]);
    if (callable.empty()) return fail("[{}::methods] Expected callable objects as methods.", def);
    String name = callable_name(callable);
    if (name.length() == 0) return fail("[{}::methods] Unable to use anonymous function as method.", def);
    meta_method_untyped key(name);
    if (name.u8() == "__init__")
      if (object_value_callable* fn = callable.object(); fn && fn->importance() == k_importance_default)
        fn->set_importance(k_importance_primary);
    record_method(def, key, callable, name);
    if (final) def.methods_final.insert(key);
  }
  return ok();
}

void warn_no_signature(class_definition& def, String const& name) {
  def.add_warning(String("[defclass] [{}::{}] Abstract method without signature.").arg(def.name, name));
}

Union<None, Error> read_methods_abstract(class_definition& def, std::vector<Any> const& entry) {
  bool warn = is_warning_enabled(WarningID::CLASS_ABSTRACT_METHOD_WITHOUT_SIGNATURE);
  for (std::size_t i = 1; i < entry.size(); ++i) {
    if (I_Callable_Generic callable = read_callable(entry[i]); !callable.empty()) {
      String name = callable_name(callable);
      if (name.length() == 0)
        return fail("[{}::methods_abstract] Expected non-anonymous abstract function.", def);
      object_value_callable* fn = callable.object();
      if (warn && fn &&
          (fn->signature_stored().empty() || fn->signature_stored().is_kind(ObjectType::NONE)) &&
          name.u8() != "__init__")
        warn_no_signature(def, name);
      meta_method_untyped key(name);
      if (def.methods_abstract_own.try_emplace(key, callable).second)
        def.methods_abstract.try_emplace(key, callable);
      continue;
    }
    if (std::optional<String> name = read_string(entry[i])) {
      if (name->length() == 0)
        return fail("[{}::methods_abstract] Expected non-empty name for an anonymous function.", def);
      meta_method_untyped key(*name);
      if (def.methods_abstract_own.count(key)) continue;
      if (warn && name->u8() != "__init__") warn_no_signature(def, *name);
      auto* placeholder = new object_value_callable_abstract(nullptr);
      I_Callable_Generic made(Any(instance_ptr{placeholder}));
      placeholder->rename(*name);
      def.methods_abstract_own.emplace(key, made);
      def.methods_abstract.try_emplace(key, made);
      continue;
    }
    return fail("[{}::methods_abstract] Invalid entry.", def);
  }
  return ok();
}

Union<None, Error> read_methods_delete(class_definition& def, std::vector<Any> const& entry) {
  Class_Generic parent;
  for (std::size_t i = 1; i < entry.size(); ++i) {
    if (Class_Generic cls = read_class(entry[i]); !cls.empty()) {
      parent = cls;
      continue;
    }
    if (parent.empty()) return fail("[{}::methods_delete] Invalid 'methods_delete' entry.", def);
    if (I_Callable_Generic callable = read_callable(entry[i]); !callable.empty()) {
      String name = callable_name(callable);
      if (name.length() == 0) return fail("[{}::methods_delete] Expected non-anonymous function.", def);
      def.methods_delete.try_emplace(meta_method_untyped(name), parent);
      continue;
    }
    if (std::optional<String> name = read_string(entry[i])) {
      if (name->length() == 0) return fail("[{}::methods_delete] Expected non-empty name.", def);
      def.methods_delete.try_emplace(meta_method_untyped(*name), parent);
      continue;
    }
    return fail("[{}::methods_delete] Invalid entry.", def);
  }
  return ok();
}

Union<None, Error> read_methods_inherit(class_definition& def, std::vector<Any> const& entry) {
  Class_Generic parent;
  for (std::size_t i = 1; i < entry.size(); ++i) {
    if (Class_Generic cls = read_class(entry[i]); !cls.empty()) {
      parent = cls;
      continue;
    }
    if (parent.empty()) return fail("[{}::methods_inherit] Invalid 'methods_inherit' entry.", def);
    String name;
    I_Callable_Generic given;
    if (std::optional<String> text = read_string(entry[i])) {
      name = *text;
    } else if (I_Callable_Generic callable = read_callable(entry[i]); !callable.empty()) {
      given = callable;
      name = callable_name(callable);
    } else if (std::optional<pair_view> pair = read_pair(entry[i]); pair && pair->name) {
      given = read_callable(pair->second);
      if (!given.empty()) name = *pair->name;
    }
    if (name.length() == 0) return fail("[{}::methods_inherit] Expected non-anonymous function.", def);
    meta_method_untyped key(name);
    I_Callable_Generic const* found = parent.object()->find_method(key);
    if (!found)
      return fail_with("[{}::methods_inherit] Method '{}' not found in parent class '{}'.", def.name, name,
                       parent.name());
    // A copy, so the parent's own method object never changes.
    I_Callable_Generic copy = *found;
    if (object_value_callable* fn = found->object()) {
      object_value_callable* made = fn->clone();
      if (made) {
        copy = I_Callable_Generic(Any(instance_ptr{made}));
      } else {
        // A callable that forwards to the method, so that the class may
        // change the copy's doc and importance without touching the parent's.
        copy = found->bindMultipleArgumentsImpl({});
        made = copy.object();
        made->set_independent(fn->is_independent());
        made->set_annotations(fn->annotations());
        made->set_importance(fn->importance());
      }
      made->set_declaring_context(fn->declaring_context());
    }
    if (object_value_callable* k = copy.object(); k && !given.empty() && k != found->object()) {
      if (object_value_callable* g = given.object()) {
        if (!g->declaring_context().empty()) k->set_declaring_context(g->declaring_context());
        Any doc = g->doc();
        if (doc.is_kind(ObjectType::STRING) && String(doc).length() > 0) k->set_doc(doc);
        if (g->importance() != k_importance_default) k->set_importance(g->importance());
      }
    }
    record_method(def, key, copy, name);
    def.methods_inherit.try_emplace(key, parent);
  }
  return ok();
}

Union<None, Error> read_methods_override(class_definition& def, std::vector<Any> const& entry, bool final) {
  Class_Generic parent;
  for (std::size_t i = 1; i < entry.size(); ++i) {
    if (Class_Generic cls = read_class(entry[i]); !cls.empty()) {
      parent = cls;
      continue;
    }
    if (parent.empty()) return fail("[{}::methods_override] Invalid 'methods_override' entry.", def);
    I_Callable_Generic callable = read_callable(entry[i]);
    if (callable.empty() || read_string(entry[i]))
      return fail("[{}::methods_override] Invalid methods_override entry.", def);
    String name = callable_name(callable);
    if (name.length() == 0) return fail("[{}::methods_override] Expected non-anonymous function.", def);
    meta_method_untyped key(name);
    record_method(def, key, callable, name);
    def.methods_inherit.try_emplace(key, parent);
    if (final) def.methods_final.insert(key);
  }
  return ok();
}

}  // namespace

Union<None, Error> read_method_entry(class_definition& def, int kind, std::vector<Any> const& entry) {
  switch (static_cast<DefClassEntries>(kind)) {
    case DefClassEntries::methods:
      return read_methods(def, entry, false);
    case DefClassEntries::methods_final:
      return read_methods(def, entry, true);
    case DefClassEntries::methods_abstract:
      return read_methods_abstract(def, entry);
    case DefClassEntries::methods_delete:
      return read_methods_delete(def, entry);
    case DefClassEntries::methods_inherit:
      return read_methods_inherit(def, entry);
    case DefClassEntries::methods_override:
      return read_methods_override(def, entry, false);
    case DefClassEntries::methods_override_final:
      return read_methods_override(def, entry, true);
    default:
      return ok();
  }
}

// ---- modules and properties

namespace {

// A property of the name alone: an abstract getter and no setter.
Property named_property(String const& name) {
  auto* placeholder = new object_value_callable_abstract(nullptr);
  I_Callable_Generic getter(Any(instance_ptr{placeholder}));
  placeholder->rename(name);
  return Property::create(getter);
}

bool is_property(Any const& value) {
  return !Property::cast(value).empty();
}

void record_property(class_definition& def, meta_property_untyped key, Property const& property) {
  def.properties_own.try_emplace(key, property);
  def.properties.try_emplace(key, property);
}

Union<None, Error> read_modules(class_definition& def, std::vector<Any> const& entry) {
  for (std::size_t i = 1; i < entry.size(); ++i) {
    if (std::optional<String> name = read_string(entry[i])) {
      if (name->length() == 0) continue;
      Union<Module, Error> module = get_module(*name);
      if (module.isError()) return Union<None, Error>(Error::cast(module));
      def.modules.push_back(Module(module));
      continue;
    }
    if (Union<Module, None> module = Module::cast(entry[i]); !module.empty()) {
      def.modules.push_back(Module(module));
      continue;
    }
    return fail("[{}::module] Expected 'String' or 'Module' to specify a parent module.", def);
  }
  return ok();
}

Union<None, Error> read_properties(class_definition& def, std::vector<Any> const& entry) {
  for (std::size_t i = 1; i < entry.size(); ++i) {
    Any const& element = entry[i];
    // A descriptor has no name of its own.
    if (is_property(element)) return fail("[{}::properties] Expected non-empty name of a property.", def);
    if (std::optional<String> name = read_string(element)) {
      if (name->length() == 0) return fail("[{}::properties] Expected non-empty name of a property.", def);
      record_property(def, meta_property_untyped(*name), named_property(*name));
      continue;
    }
    if (std::optional<pair_view> pair = read_pair(element); pair && pair->name && is_property(pair->second)) {
      if (pair->name->length() == 0)
        return fail("[{}::properties] Expected non-empty name of a property.", def);
      record_property(def, meta_property_untyped(*pair->name), Property(pair->second));
      continue;
    }
    return fail_with("[{}::properties] Invalid entry: {}.", def.name, element);
  }
  return ok();
}

Union<None, Error> read_properties_abstract(class_definition& def, std::vector<Any> const& entry) {
  for (std::size_t i = 1; i < entry.size(); ++i) {
    Any const& element = entry[i];
    if (is_property(element)) return fail("[{}::properties_abstract] Expected non-anonymous property.", def);
    if (std::optional<pair_view> pair = read_pair(element); pair && pair->name && is_property(pair->second)) {
      if (pair->name->length() == 0)
        return fail("[{}::properties_abstract] Expected non-anonymous property.", def);
      meta_property_untyped key(*pair->name);
      if (def.properties_abstract_own.try_emplace(key, Property(pair->second)).second)
        def.properties_abstract.try_emplace(key, Property(pair->second));
      continue;
    }
    return fail("[{}::properties_abstract] Invalid entry.", def);
  }
  return ok();
}

Union<None, Error> read_properties_delete(class_definition& def, std::vector<Any> const& entry) {
  Class_Generic parent;
  for (std::size_t i = 1; i < entry.size(); ++i) {
    if (Class_Generic cls = read_class(entry[i]); !cls.empty()) {
      parent = cls;
      continue;
    }
    if (parent.empty()) return fail("[{}::properties_delete] Invalid entry.", def);
    std::optional<String> name = read_string(entry[i]);
    if (!name)
      if (std::optional<pair_view> pair = read_pair(entry[i])) name = pair->name;
    if (!name) return fail("[{}::properties_delete] Invalid entry.", def);
    def.properties_delete.try_emplace(meta_property_untyped(*name), parent);
  }
  return ok();
}

Union<None, Error> read_properties_inherit(class_definition& def, std::vector<Any> const& entry) {
  Class_Generic parent;
  for (std::size_t i = 1; i < entry.size(); ++i) {
    if (Class_Generic cls = read_class(entry[i]); !cls.empty()) {
      parent = cls;
      continue;
    }
    if (parent.empty()) return fail("[{}::properties_inherit] Invalid entry.", def);
    std::optional<String> name = read_string(entry[i]);
    Property given;
    if (name) {
      if (name->length() == 0)
        return fail("[{}::properties_inherit] Expected non-empty name of a property.", def);
    } else if (std::optional<pair_view> pair = read_pair(entry[i]);
               pair && pair->name && is_property(pair->second)) {
      name = pair->name;
      given = Property(pair->second);
    } else {
      return fail_with("[{}::properties_inherit] Expected property but found: {}.", def.name, entry[i]);
    }
    meta_property_untyped key(*name);
    Property const* found = parent.object()->find_property(key);
    if (!found)
      return fail_with("[{}::properties_inherit] Property '{}' not found in parent class '{}'.", def.name,
                       *name, parent.name());
    Property copy = found->clone();
    if (!given.empty()) {
      if (String doc = given.doc(); doc.length() > 0) copy.setDoc(doc);
      if (given.importance() != k_importance_default) copy.setImportance(given.importance());
    }
    def.properties_own.try_emplace(key, copy);
    def.properties_inherit.try_emplace(key, parent);
    def.properties.try_emplace(key, copy);
  }
  return ok();
}

Union<None, Error> read_properties_override(class_definition& def, std::vector<Any> const& entry) {
  Class_Generic parent;
  for (std::size_t i = 1; i < entry.size(); ++i) {
    if (Class_Generic cls = read_class(entry[i]); !cls.empty()) {
      parent = cls;
      continue;
    }
    if (parent.empty()) return fail("[{}::properties_override] Invalid entry.", def);
    String name;
    Property property;
    if (std::optional<String> text = read_string(entry[i])) {
      if (text->length() == 0)
        return fail("[{}::properties_override] Expected non-empty name of a property.", def);
      name = *text;
      property = named_property(name);
    } else if (std::optional<pair_view> pair = read_pair(entry[i]);
               pair && pair->name && is_property(pair->second)) {
      name = *pair->name;
      property = Property(pair->second);
    } else {
      return fail_with("[{}::properties_override] Expected property but found: {}.", def.name, entry[i]);
    }
    meta_property_untyped key(name);
    def.properties_own.try_emplace(key, property);
    def.properties_inherit.try_emplace(key, parent);
    def.properties.try_emplace(key, property);
  }
  return ok();
}

}  // namespace

Union<None, Error> read_module_or_property_entry(class_definition& def, int kind,
                                                 std::vector<Any> const& entry) {
  switch (static_cast<DefClassEntries>(kind)) {
    case DefClassEntries::module:
      return read_modules(def, entry);
    case DefClassEntries::properties:
      return read_properties(def, entry);
    case DefClassEntries::properties_abstract:
      return read_properties_abstract(def, entry);
    case DefClassEntries::properties_delete:
      return read_properties_delete(def, entry);
    case DefClassEntries::properties_inherit:
      return read_properties_inherit(def, entry);
    case DefClassEntries::properties_override:
      return read_properties_override(def, entry);
    default:
      return ok();
  }
}

}  // namespace quon::internal
