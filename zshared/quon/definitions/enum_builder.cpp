#include "zshared/quon/definitions/enum_builder.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_closure.h"
#include "zshared/quon/callables/object_value_computed.h"
#include "zshared/quon/collections/object_value_hash_map.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/core/object_value_instance.h"
#include "zshared/quon/definitions/builder_support.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/helpers/enum_values.h"
#include "zshared/quon/runtime/builtin_classes.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/types/object_value_class.h"
#include "zshared/quon/types/type_internal.h"
#include "zshared/quon/types/type_predicate.h"

namespace quon::internal {

String lower_text(String const& text) {
  return text.toLower();
}

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  return trim_end(text);
}

// Decimal, or hexadecimal after "0x"/"0X", with an optional minus sign.
std::optional<int64_t> to_integer(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  if (digits.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  constexpr uint64_t max_positive = uint64_t(INT64_MAX);
  if (!negative && magnitude > max_positive) return std::nullopt;
  if (negative && magnitude > max_positive + 1) return std::nullopt;
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

Any tuple_of(small_vector<Any, 6>&& items, Type type) {
  object_value_tuple* made = object_value_tuple::create(std::move(items), std::move(type));
  if (!made) throw std::bad_alloc();
  return Any(instance_ptr{made});
}

Any entry_of(std::initializer_list<Any> values) {
  small_vector<Any, 6> items;
  for (Any const& v : values) items.push_back(v);
  return List_Generic::create(std::move(items));
}

Any pair_of(String const& name, Any value) {
  small_vector<Any, 6> items;
  items.push_back(name);
  items.push_back(std::move(value));
  return tuple_of(std::move(items), Type());
}

// A read-only property whose getter gives the value.
Property constant_property(Any const& value) {
  return Property::create(make_constant_callable(value));
}

// A class-level value: readable as a property of the class object.
void add_class_value(Class_Generic const& cls, char const* name, Any const& value) {
  cls.object()->insert_property_unsafe(meta_property_untyped(name), constant_property(value));
}

// A lookup method called without an instance.
void make_independent(I_Callable_Generic const& fn) {
  fn.object()->set_independent(true);
}

std::unordered_map<std::string, String> first_labels(text_pairs const& labels) {
  std::unordered_map<std::string, String> out;
  for (auto const& [key, text] : labels) out.try_emplace(std::string(key.u8()), text);
  return out;
}

// The class a closure made before its class exists refers to, held weakly:
// the class owns the closure.
struct class_slot {
  WeakRef_Generic ref;
  Class_Generic get() const {
    Union<Untyped, None> target = ref.lock();
    return target.empty() ? Class_Generic() : Class_Generic(Any(target));
  }
};

bool is_integer_value(predicate_data const&, Any const& value) {
  return unwrap(value).is_kind(ObjectType::INTEGER);
}

bool is_string_enum_value(predicate_data const& data, Any const& value) {
  Any v = unwrap(value);
  if (v.is_kind(ObjectType::STRING)) return true;
  if (!v.is_kind(ObjectType::INSTANCE)) return false;
  auto const* cls = static_cast<object_value_instance*>(v.get())->class_value();
  auto const* wanted = static_cast<object_value_class const*>(data.first.get());
  return cls == wanted || (cls && cls->is_ancestor(wanted));
}

bool conforms_to_first(predicate_data const& data, Any const& value) {
  return is_type_value(value) && Type(value).conformsTo(Type(data.first));
}

// The mask admits every value of the values' kind; a type conforms when it
// conforms to that kind's type.
void set_enum_typemask(Class_Generic const& cls, predicate_test accepts, Type const& conforms_to) {
  predicate_data data;
  data.first = cls;
  small_vector<Any, 6> parts;
  parts.push_back(cls);
  Type mask = make_type(make_predicate(accepts, std::move(data)), std::move(parts), 0);
  predicate_data conformed;
  conformed.first = conforms_to;
  set_type_slot(mask, TYPE_CONFORMED_BY, make_predicate(conforms_to_first, std::move(conformed)));
  cls.object()->set_typemask(mask);
}

// Doc, annotations, examples and the parent module of the description.
Union<None, Error> finish_class(enum_description const& d, Class_Generic const& cls) {
  object_value_class* k = cls.object();
  for (auto const& [name, value] : d.annotations()) k->set_annotation(name, value);
  if (d.doc().length() > 0) k->set_doc_unsafe(d.doc());
  if (!d.examples().empty()) k->set_annotation(String("@examples"), d.examples());
  Any const& parent = d.parent_module_setting();
  if (parent.empty()) return Union<None, Error>();
  Module module;
  if (Union<Module, None> given = Module::cast(parent); !given.empty()) {
    module = Module(Any(given));
  } else {
    Union<Module, Error> found = get_module(String(parent));
    if (found.isError()) return Union<None, Error>(Error::cast(found));
    module = Module(Any(found));
  }
  return module.addClass(cls);
}

Class_Generic interface_of(enum_kind kind) {
  switch (kind) {
    case enum_kind::flags:
      return I_Flags::getClass();
    case enum_kind::open:
      return I_OpenEnum::getClass();
    case enum_kind::closed:
      break;
  }
  return I_Enum::getClass();
}

Union<Class_Generic, Error> define_enum_class(enum_builder_base const& d, enum_kind kind) {
  Class_Generic iface = interface_of(kind);
  std::unordered_map<std::string, String> labels = first_labels(d.labels());
  auto by_value = std::make_shared<std::unordered_map<int64_t, Any>>();
  auto by_name = std::make_shared<std::unordered_map<std::string, Any>>();
  auto aliases = std::make_shared<std::unordered_map<std::string, std::string>>();
  for (auto const& [alias, name] : d.aliases()) aliases->try_emplace(std::string(alias.u8()), name.u8());
  small_vector<Any, 6> label_items, name_items, value_items, property_entry;
  property_entry.push_back(Any(static_cast<int>(DefClassEntries::properties)));
  std::vector<std::pair<String, Property>> class_properties;
  std::unordered_map<std::string, bool> property_names;
  std::vector<object_value_enum_value*> constants;
  int64_t running = 0;
  for (enumerator const& e : d.enumerators()) {
    if (e.name.length() == 0)
      return Union<Class_Generic, Error>(Error(String("The name of a constant is empty.")));
    if (e.has_value) running = e.value;
    std::string lower(lower_text(e.name).u8());
    auto label_it = labels.find(lower);
    String label = label_it != labels.end() ? label_it->second : e.name;
    auto* made = new object_value_enum_value(e.name, label, running, nullptr);
    Any constant(instance_ptr{made});
    constants.push_back(made);
    by_value->try_emplace(running, constant);
    by_name->try_emplace(lower, constant);
    label_items.push_back(label);
    name_items.push_back(e.name);
    value_items.push_back(constant);
    Property property = constant_property(constant);
    property_entry.push_back(pair_of(e.name, property));
    if (property_names.try_emplace(std::string(e.name.u8()), true).second)
      class_properties.emplace_back(e.name, property);
    if (kind == enum_kind::flags)
      running = running == 0 ? 1 : static_cast<int64_t>(static_cast<uint64_t>(running) << 1);
    else
      running = static_cast<int64_t>(static_cast<uint64_t>(running) + 1);
  }

  auto slot = std::make_shared<class_slot>();
  bool flags = kind == enum_kind::flags;
  bool open = kind == enum_kind::open;
  auto find_name = [by_name, aliases, slot, flags](String const& name) -> Any {
    std::string key(lower_text(name).u8());
    if (auto alias = aliases->find(key); alias != aliases->end()) key = alias->second;
    if (auto it = by_name->find(key); it != by_name->end()) return it->second;
    if (!flags || key.find('|') == std::string::npos) return Any();
    // A combination of flag names, each of which must be a constant.
    uint64_t combined = 0;
    std::size_t start = 0;
    while (true) {
      std::size_t bar = key.find('|', start);
      std::string_view part =
          trim(std::string_view(key).substr(start, bar == std::string::npos ? key.npos : bar - start));
      auto it = by_name->find(std::string(part));
      if (it == by_name->end()) return Any();
      combined |= static_cast<uint64_t>(Integer(it->second).value());
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    Class_Generic cls = slot->get();
    return cls.empty() ? Any() : make_enum_instance(cls, static_cast<int64_t>(combined));
  };
  // The constant of the value; a new value of the class where the kind
  // admits any integer.
  auto find_value = [by_value, slot](int64_t value, bool make) -> Any {
    if (auto it = by_value->find(value); it != by_value->end()) return it->second;
    if (!make) return Any();
    Class_Generic cls = slot->get();
    return cls.empty() ? Any() : make_enum_instance(cls, value);
  };
  auto or_none = [](Any found) { return found.empty() ? Any(None::value()) : found; };

  I_Callable_Generic try_from_name = make_closure_of<Any, String>(
      [find_name, or_none](String name) -> Any { return or_none(find_name(name)); }, String("tryFromName"));
  try_from_name.object()->set_doc(String("Try to find an enum constant by its name."));
  I_Callable_Generic try_from_value = make_closure_of<Any, int64_t>(
      [find_value, or_none, open](int64_t value) -> Any { return or_none(find_value(value, open)); },
      String("tryFromValue"));
  try_from_value.object()->set_doc(String("Try to find an enum constant by its value."));
  // The conversion hook looks at names without aliases or combinations.
  I_Callable_Generic try_from = make_closure_of<Any, Any, Any>(
      [by_name, find_value, or_none, kind](Any value, Any) -> Any {
        Any v = unwrap(value);
        if (v.is_kind(ObjectType::INTEGER))
          return or_none(find_value(Integer(v).value(), kind != enum_kind::closed));
        if (v.is_kind(ObjectType::STRING)) {
          auto it = by_name->find(std::string(lower_text(String(v)).u8()));
          return it != by_name->end() ? it->second : Any(None::value());
        }
        return None::value();
      },
      String("__tryFrom__"));
  try_from.object()->set_defaults({None::value()});
  try_from.object()->set_signature(String("value, enumClass"));
  Any first = value_items.empty() ? Any() : value_items[0];
  I_Callable_Generic constructor = make_closure_of<Any, Any>(
      [find_name, slot, first](Any value) -> Any {
        Class_Generic cls = slot->get();
        if (cls.empty()) return Error(String("The enum class is gone."));
        Any v = unwrap(value);
        if ((v.empty() || v.same_object(None::value())) && !first.empty()) return first;
        if (v.is_kind(ObjectType::INTEGER)) return make_enum_instance(cls, Integer(v).value());
        if (v.is_kind(ObjectType::STRING)) {
          Any found = find_name(String(v));
          if (found.empty()) throw bad_option_access(Type(cls));
          return found;
        }
        return Error(String("[{}] Invalid argument: {}.").arg(cls.name(), value));
      },
      String("__init__"));
  constructor.object()->set_signature(String("value"));
  make_independent(constructor);
  // With constants, a call without an argument gives the first of them: the
  // constructor is the second overload after that constant.
  I_Callable_Generic init = constructor;
  if (!first.empty()) {
    I_Callable_Generic first_constant = make_closure_of<Any>([first]() -> Any { return first; }, String());
    Multimethod_Generic both = Multimethod_Generic::make({first_constant, constructor});
    both.object()->rename(String("__init__"));
    init = both;
  }
  I_Callable_Generic same =
      make_closure_of<Any, Any>([](Any value) -> Any { return value; }, String("clone"));
  I_Callable_Generic same_deep =
      make_closure_of<Any, Any>([](Any value) -> Any { return value; }, String("deepClone"));
  std::vector<I_Callable_Generic> members;
  for (I_Callable_Generic const* fn : {&try_from_name, &try_from_value, &try_from, &init}) {
    make_independent(*fn);
    members.push_back(*fn);
  }
  members.push_back(same);
  members.push_back(same_deep);
  if (open) {
    I_Callable_Generic from_value = make_closure_of<Any, int64_t>(
        [find_value, or_none](int64_t value) -> Any { return or_none(find_value(value, true)); },
        String("fromValue"));
    from_value.object()->set_doc(String("Tries to find an enum constant by its value or creates new."));
    make_independent(from_value);
    members.push_back(from_value);
  } else if (flags) {
    // Any combination of flags is a value of the class.
    I_Callable_Generic from_value = make_closure_of<Any, int64_t>(
        [find_value, or_none](int64_t value) -> Any { return or_none(find_value(value, true)); },
        String("fromValue"));
    make_independent(from_value);
    members.push_back(from_value);
  }
  // A member the interfaces give a default for overrides it, named with the
  // interface that defines it; the others are the class's own.
  small_vector<Any, 6> description_items;
  description_items.push_back(d.name());
  description_items.push_back(entry_of({Any(static_cast<int>(DefClassEntries::extends)), iface}));
  description_items.push_back(List_Generic::create(std::move(property_entry)));
  small_vector<Any, 6> own;
  own.push_back(Any(static_cast<int>(DefClassEntries::methods)));
  std::vector<std::pair<object_value_class*, small_vector<Any, 6>>> overrides;
  for (I_Callable_Generic const& fn : members) {
    object_value_class* defining = iface.object()->defining_class_of_method(meta_method_untyped(fn.name()));
    if (!defining) {
      own.push_back(fn);
      continue;
    }
    auto it =
        std::find_if(overrides.begin(), overrides.end(), [&](auto const& o) { return o.first == defining; });
    if (it == overrides.end()) {
      small_vector<Any, 6> items;
      items.push_back(Any(static_cast<int>(DefClassEntries::methods_override)));
      for (Class_Generic const* known : {&I_Enum::getClass(), &I_Flags::getClass(), &I_OpenEnum::getClass()})
        if (known->object() == defining) items.push_back(*known);
      overrides.emplace_back(defining, std::move(items));
      it = std::prev(overrides.end());
    }
    it->second.push_back(fn);
  }
  if (own.size() > 1) description_items.push_back(List_Generic::create(std::move(own)));
  for (auto& [defining, items] : overrides)
    description_items.push_back(List_Generic::create(std::move(items)));

  Union<Class_Generic, Error> defined = defclass(List_Generic::create(std::move(description_items)));
  if (defined.isError()) return defined;
  Class_Generic cls(defined);
  slot->ref = WeakRef_Generic(cls);
  for (object_value_enum_value* c : constants) c->set_class_unsafe(cls.object());
  for (auto const& [name, property] : class_properties)
    cls.object()->insert_property_unsafe(meta_property_untyped(name), property);
  add_class_value(cls, "labels", tuple_of(std::move(label_items), String::getType()));
  add_class_value(cls, "names", tuple_of(std::move(name_items), String::getType()));
  add_class_value(cls, "values", tuple_of(std::move(value_items), Type()));
  cls.object()->set_enum_items(std::unordered_map<int64_t, Any>(*by_value));
  cls.object()->set_factory_unsafe(I_Callable<Any>(init));
  if (Union<None, Error> finished = finish_class(d, cls); finished.isError())
    return Union<Class_Generic, Error>(Error::cast(finished));
  set_enum_typemask(cls, is_integer_value, Integer::getType());
  return cls;
}

// The class's own member under the key, in place of the one it inherits
// from the interfaces' defaults.
void put_class_method(object_value_class* k, meta_method_untyped key, I_Callable_Generic fn) {
  k->replace_class_method_unsafe(key, k, std::move(fn));
}

Union<Class_Generic, Error> define_string_enum_class(string_enum_builder_base const& d, bool open) {
  Class_Generic iface = open ? I_OpenStringEnum::getClass() : I_StringEnum::getClass();
  // Each class of the string family gives its own text.
  I_Callable_Generic to_string = make_closure_of<Any, Any>(
      [](Any value) -> Any {
        Any v = unwrap(value);
        return v.is_kind(ObjectType::INSTANCE)
                   ? static_cast<object_value_instance*>(v.get())->raw_field_unsafe(0)
                   : Any(String());
      },
      String("toString"));
  // The interface's constructor is abstract; the class's own, made below
  // once the constants exist, takes this stand-in's place.
  I_Callable_Generic stand_in =
      make_closure_of<Any, Any>([](Any) -> Any { return None::value(); }, String("__init__"));
  make_independent(stand_in);
  Union<Class_Generic, Error> defined = defclass(List_Generic(entry_of(
      {d.name(), entry_of({Any(static_cast<int>(DefClassEntries::extends)), iface}),
       entry_of({Any(static_cast<int>(DefClassEntries::methods_override)), iface, stand_in, to_string})})));
  if (defined.isError()) return defined;
  Class_Generic cls(defined);
  std::unordered_map<std::string, String> labels = first_labels(d.labels());
  auto by_text = std::make_shared<std::unordered_map<std::string, Any>>();
  small_vector<Any, 6> label_items, value_items;
  std::unordered_map<int64_t, Any> items;
  for (String const& text : d.values()) {
    if (text.length() == 0)
      return Union<Class_Generic, Error>(Error(String("The value of a constant is empty.")));
    std::string lower(lower_text(text).u8());
    auto label_it = labels.find(lower);
    String label = label_it != labels.end() ? label_it->second : text;
    Any constant = make_string_enum_instance(cls, text);
    static_cast<object_value_instance*>(constant.get())->set_raw_field_unsafe(1, label);
    by_text->try_emplace(lower, constant);
    items.try_emplace(static_cast<int64_t>(items.size()), constant);
    label_items.push_back(label);
    value_items.push_back(constant);
    cls.object()->insert_property_unsafe(meta_property_untyped(text), constant_property(constant));
  }
  auto slot = std::make_shared<class_slot>();
  slot->ref = WeakRef_Generic(cls);
  I_Callable_Generic try_from_string = make_closure_of<Any, String>(
      [by_text](String text) -> Any {
        auto it = by_text->find(std::string(lower_text(text).u8()));
        return it != by_text->end() ? it->second : Any(None::value());
      },
      String("tryFromString"));
  make_independent(try_from_string);
  put_class_method(cls.object(), meta_method_untyped("tryFromString"), try_from_string);
  if (open) {
    I_Callable_Generic from_string = make_closure_of<Any, String>(
        [by_text, slot](String text) -> Any {
          auto it = by_text->find(std::string(lower_text(text).u8()));
          if (it != by_text->end()) return it->second;
          Class_Generic k = slot->get();
          return k.empty() ? Any(None::value()) : make_string_enum_instance(k, std::move(text));
        },
        String("fromString"));
    from_string.object()->set_doc(String("Tries to find an enum constant by its value or creates new."));
    make_independent(from_string);
    put_class_method(cls.object(), meta_method_untyped("fromString"), from_string);
  }
  Any first = value_items.empty() ? Any() : value_items[0];
  // Closed kinds look texts up; open ones make a value of any text.
  I_Callable_Generic constructor = make_closure_of<Any, Any>(
      [by_text, slot, first, open](Any value) -> Any {
        Class_Generic k = slot->get();
        if (k.empty()) return Error(String("The enum class is gone."));
        Any v = unwrap(value);
        if ((v.empty() || v.same_object(None::value())) && !first.empty()) return first;
        if (!v.is_kind(ObjectType::STRING))
          return Error(String("[{}] Invalid argument: {}.").arg(k.name(), value));
        if (open) return make_string_enum_instance(k, String(v));
        auto it = by_text->find(std::string(lower_text(String(v)).u8()));
        if (it == by_text->end()) throw bad_option_access(I_StringEnum::getType());
        return it->second;
      },
      String("__init__"));
  if (!first.empty()) constructor.object()->set_defaults({None::value()});
  constructor.object()->set_signature(String("value"));
  make_independent(constructor);
  I_Callable_Generic try_from = make_closure_of<Any, Any, Any>(
      [by_text, slot, open](Any value, Any) -> Any {
        Any v = unwrap(value);
        if (!v.is_kind(ObjectType::STRING)) return None::value();
        auto it = by_text->find(std::string(lower_text(String(v)).u8()));
        if (it != by_text->end()) return it->second;
        Class_Generic k = slot->get();
        return open && !k.empty() ? make_string_enum_instance(k, String(v)) : Any(None::value());
      },
      String("__tryFrom__"));
  try_from.object()->set_defaults({None::value()});
  try_from.object()->set_signature(String("value, enumClass"));
  make_independent(try_from);

  object_value_class* k = cls.object();
  for (I_Callable_Generic const* fn : {&constructor, &try_from, &to_string})
    put_class_method(k, meta_method_untyped(fn->name()), *fn);
  for (char const* copy : {"clone", "deepClone"})
    put_class_method(k, meta_method_untyped(copy),
                     make_closure_of<Any, Any>([](Any value) -> Any { return value; }, String(copy)));
  k->set_factory_unsafe(I_Callable<Any>(constructor));
  try_from_string.object()->set_doc(String("Try to find an enum constant by its value."));
  cls.object()->cache_methods(meta_method_untyped(String()));
  add_class_value(cls, "labels", tuple_of(std::move(label_items), String::getType()));
  add_class_value(cls, "values", tuple_of(std::move(value_items), Type()));
  cls.object()->set_enum_items(std::move(items));
  if (Union<None, Error> finished = finish_class(d, cls); finished.isError())
    return Union<Class_Generic, Error>(Error::cast(finished));
  set_enum_typemask(cls, is_string_enum_value, String::getType());
  return cls;
}

// Every failure while a class is defined ends the definition as an Error.
template <class F>
Union<Class_Generic, Error> guarded(F define) {
  try {
    return define();
  } catch (std::bad_alloc const&) {
    return Union<Class_Generic, Error>(Error(BadAlloc()));
  } catch (...) {  // any other native failure becomes the definition's Error
    return Union<Class_Generic, Error>(Error::fromCurrentException());
  }
}

}  // namespace

// ---- shared description

void enum_description::set_annotation(String const& name, Any const& value) {
  for (auto& [key, stored] : m_annotations)
    if (key.u8() == name.u8()) {
      stored = value;
      return;
    }
  m_annotations.emplace_back(name, value);
}

void enum_description::set_example(char const* builder, String&& language, String&& code) {
  if (language.length() == 0) {
    record_error(Error(String("[{}::example] The language name is empty.").arg(String(builder))));
    return;
  }
  set_builder_example(m_examples, language, std::move(code));
}

enum_description::build_result enum_description::answer(Union<Class_Generic, Error> const& defined) const {
  if (defined.isError()) return build_result(Error::cast(defined));
  return build_result(Class_Generic(defined));
}

Class_Generic enum_description::unwrap_result(build_result const& result) {
  Any current = result;
  for (int step = 0; step < 64 && current.is_kind(ObjectType::COMPUTED); ++step) current = unwrap(current);
  if (Error error = Error::cast(current); error.hasError()) throw error;
  Union<Class_Generic, None> cls = Class_Generic::cast(current);
  if (cls.empty()) throw Error(String("Unable to cast the build result to a class."));
  return Class_Generic(Any(cls));
}

// ---- integer enums

enum_builder_base::enum_builder_base(String name, char const* constants) : enum_description(std::move(name)) {
  try {
    parse(constants);
  } catch (...) {  // the description records why it has no constants
    m_enumerators.clear();
    record_error(Error::fromCurrentException());
  }
}

void enum_builder_base::parse(char const* constants) {
  std::string_view text = constants ? std::string_view(constants) : std::string_view();
  int64_t running = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::string_view item =
        trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    std::string_view name = item;
    if (std::size_t eq = item.find('='); eq != std::string_view::npos) {
      std::string_view value_text = trim(item.substr(eq + 1));
      std::optional<int64_t> value = to_integer(value_text);
      if (!value) {
        m_enumerators.clear();
        record_error(Error(String("Unable to convert '{}' to an integer.").arg(String(value_text))));
        return;
      }
      running = *value;
      name = trim_end(item.substr(0, eq));
    }
    if (name.empty()) {
      m_enumerators.clear();
      record_error(Error(String("The name of a value is empty.")));
      return;
    }
    m_enumerators.emplace_back(String(name), running);
    running = static_cast<int64_t>(static_cast<uint64_t>(running) + 1);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

void enum_builder_base::add_alias(String alias, String name) {
  String key = lower_text(alias);
  for (auto const& [stored, target] : m_aliases) {
    (void)target;
    if (stored.u8() == key.u8()) return;
  }
  m_aliases.emplace_back(std::move(key), lower_text(name));
}

enum_description::build_result enum_builder_base::build_kind(enum_kind kind) const {
  if (error()) return build_result(*error());
  return answer(guarded([&] { return define_enum_class(*this, kind); }));
}

// ---- string enums

enum_description::build_result string_enum_builder_base::build_kind(bool open) const {
  if (error()) return build_result(*error());
  return answer(guarded([&] { return define_string_enum_class(*this, open); }));
}

}  // namespace quon::internal
