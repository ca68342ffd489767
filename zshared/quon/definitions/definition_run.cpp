// The order of a definition run: head, entries, ancestors, merges, field
// layout, (validation and naming rules), then the build that moves the record
// into the class object.
#include <algorithm>
#include <unordered_set>

#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/core/watchers.h"
#include "zshared/quon/definitions/class_definition.h"
#include "zshared/quon/runtime/compare.h"
#include "zshared/quon/runtime/member_access.h"

namespace quon::internal {

namespace {

Union<None, Error> ok() {
  return Union<None, Error>();
}
Union<None, Error> fail(char const* text) {
  return Union<None, Error>(Error(String(text)));
}

std::string_view trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n\v\f");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r\n\v\f");
  return text.substr(begin, end - begin + 1);
}

Union<None, Error> parse_generic_name(class_definition& def, std::string_view whole) {
  std::size_t open = whole.find('<');
  if (whole.back() != '>') return fail("Expected '>' at the end of name of a generic.");
  std::string_view parameters = trim(whole.substr(open + 1, whole.size() - open - 2));
  std::size_t start = 0;
  while (true) {
    std::size_t comma = parameters.find(',', start);
    std::string_view part = trim(
        parameters.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (part.empty()) return fail("Empty generic's parameter name.");
    def.parameter_names.emplace_back(part);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  def.parameter_count = static_cast<int>(def.parameter_names.size());
  if (def.parameter_count == 1 && def.parameter_names[0].u8() == "...") {
    def.parameter_count = -1;
    def.parameter_names.clear();
  }
  std::string_view base = whole.substr(0, open);
  if (base.empty()) return fail("Expected non-empty generic's name.");
  def.name = String(base);
  return ok();
}

void append_missing(std::vector<I_Callable_Generic>& into, std::vector<I_Callable_Generic> const& from) {
  for (I_Callable_Generic const& c : from)
    if (std::none_of(into.begin(), into.end(), [&](Any const& held) { return held.same_object(c); }))
      into.push_back(c);
}

object_value_class* cls_of(Any const& value) {
  return static_cast<object_value_class*>(value.get());
}

// Passes an extension on to every class derived from `changed`, each once.
void update_children(object_value_class* changed, std::unordered_set<object_value_class*>& seen) {
  for (Any const& child : changed->children()) {
    if (child.empty()) continue;
    object_value_class* c = cls_of(child);
    if (!seen.insert(c).second) continue;
    if (c->update_from_parent(changed)) update_children(c, seen);
  }
}

}  // namespace

class_definition::class_definition(bool extension, bool generic_run, bool unchecked_run)
    : generic(generic_run), unchecked(unchecked_run) {
  is_extension = extension;
}

Union<None, Error> parse_head(class_definition& def, Any const& head) {
  if (def.extension()) {
    Class_Generic cls = read_class(head);
    if (cls.empty()) return fail("Expected a class as first element.");
    def.extended_class = cls;
    def.name = cls.name();
    if (cls.object()->parameter_count() != 0) def.parameter_count = cls.object()->parameter_count();
    def.parent_classes.push_back(cls);
    def.ancestors.push_back(cls);
    return ok();
  }
  std::optional<String> text = read_string(head);
  std::string_view whole = text ? trim(text->u8()) : std::string_view();
  if (whole.empty()) return fail("Expected non-empty class' name as first element.");
  if (whole.find('<') != std::string_view::npos && whole.front() != '[')
    return parse_generic_name(def, whole);
  def.name = String(whole);
  return ok();
}

Union<None, Error> parse(class_definition& def, List_Generic const& list) {
  std::vector<Any> items = list.copyAndLoadItems();
  if (Union<None, Error> r = parse_head(def, items.empty() ? Any() : items[0]); !r.empty()) return r;
  if (Union<None, Error> r = read_entries(def, list); !r.empty()) return r;
  for (std::size_t i = 0, n = def.parent_classes.size(); i < n; ++i) {
    for (Any const& ancestor : cls_of(def.parent_classes[i])->ancestors()) {
      bool known = std::any_of(def.ancestors.begin(), def.ancestors.end(),
                               [&](Any const& a) { return compare_objects_value(a, ancestor) == 0; });
      if (!known) def.ancestors.push_back(ancestor);
    }
  }
  if (Union<None, Error> r = merge_methods(def); !r.empty()) return r;
  if (Union<None, Error> r = merge_abstract_methods(def); !r.empty()) return r;
  if (Union<None, Error> r = merge_class_properties(def); !r.empty()) return r;
  if (Union<None, Error> r = layout_fields(def); !r.empty()) return r;
  for (Any const& parent : def.parent_classes) {
    append_missing(def.finalizers, cls_of(parent)->finalizers());
    append_missing(def.post_initializers, cls_of(parent)->post_initializers());
  }
  if (Union<None, Error> r = merge_properties(def); !r.empty()) return r;
  if (Union<None, Error> r = merge_abstract_properties(def); !r.empty()) return r;
  for (Any const& parent : def.parent_classes) {
    append_missing(def.static_watchers, cls_of(parent)->static_watchers());
    append_missing(def.validators, cls_of(parent)->validators());
  }
  return ok();
}

namespace {

// The build: moves the record into the class and finishes it.
Union<Class_Generic, Error> build(class_definition& def) {
  Class_Generic cls;
  if (def.extension()) {
    cls = def.extended_class;
    auto drop_front = [&](std::vector<Any>& v) {
      if (!v.empty() && v.front().same_object(cls)) v.erase(v.begin());
    };
    drop_front(def.ancestors);
    drop_front(def.parent_classes);
  } else {
    auto* made = new object_value_class(def.name);
    cls = Class_Generic(Any(instance_ptr{made}));
  }
  object_value_class* c = cls.object();
  for (auto const* own : {&def.methods_abstract_own, &def.methods_own})
    for (auto const& [key, method] : *own) def.methods_origins.try_emplace(key, c);
  for (auto const* own : {&def.properties_abstract_own, &def.properties_own})
    for (auto const& [key, property] : *own) def.properties_origins.try_emplace(key, c);
  for (field_info& f : def.fields)
    if (!f.defining_class) f.defining_class = c;

  for (auto const& deleted : def.methods_delete) def.methods_deleted.insert(deleted.first);
  c->init_from(def);

  // A new class that fails from here on must not stay registered as its
  // parents' child.
  auto failed = [&](Error const& error) {
    if (!def.extension())
      for (Any const& parent : c->parent_classes()) cls_of(parent)->remove_child(c);
    return Union<Class_Generic, Error>(error);
  };

  for (auto const& [key, property] : def.class_properties) {
    Union<None, Error> inserted = insert_property(cls, key, property);
    if (inserted.isError()) return failed(Error::cast(inserted));
  }
  if (!def.examples.empty()) c->set_annotation(String("@examples"), def.examples);
  if (!def.unchecked)
    for (I_Callable_Generic const& validator : c->validators()) {
      Any result = validator(cls);
      if (Error error = Error::cast(result); error.hasError()) return failed(error);
    }

  for (auto const* table : {&c->methods(), &c->methods_abstract()})
    for (auto const& [key, method] : *table)
      if (object_value_callable* fn = method.object(); fn && fn->declaring_context().empty())
        fn->set_declaring_context(cls);
  auto claim = [&](Property const& property) {
    if (!property.definingClass().empty()) return;
    property.setDefiningClass(cls);
    for (I_Callable_Generic const& accessor : {property.getter(), property.setter()})
      if (object_value_callable* fn = accessor.object(); fn && fn->declaring_context().empty())
        fn->set_declaring_context(cls);
  };
  for (auto const& [key, property] : c->properties()) claim(property);
  for (auto const& [key, property] : c->properties_abstract()) claim(property);
  for (Class_Generic const& e : def.enum_classes)
    if (e.object()->declaring_context().empty()) e.object()->set_declaring_context(cls);

  if (!def.warnings.empty()) {
    std::string joined;
    for (String const& w : def.warnings) joined += (joined.empty() ? "" : "\n") + std::string(w.u8());
    c->insert_property_value_unsafe(meta_property_untyped("_warnings"), String(std::string_view(joined)));
  }

  if (!def.extension()) {
    for (Module const& module : def.modules)
      if (Union<None, Error> r = module.addClass(cls); r.isError()) return failed(Error::cast(r));
  } else {
    // The extended class's watchers hear of the additions before its derived
    // classes take them over.
    c->notify(message_value(MessageId::CLASS_EXTENDED), Any());
    std::unordered_set<object_value_class*> seen{c};
    update_children(c, seen);
  }
  return Union<Class_Generic, Error>(cls);
}

Union<Class_Generic, Error> run(List_Generic const& list, bool extension, bool generic, bool unchecked) {
  class_definition def(extension, generic, unchecked);
  if (Union<None, Error> r = parse(def, list); !r.empty()) return Union<Class_Generic, Error>(Error::cast(r));
  if (!unchecked) {
    if (Union<None, Error> r = validate(def); !r.empty()) return Union<Class_Generic, Error>(Error::cast(r));
    check_naming(def);
  }
  return build(def);
}

}  // namespace

}  // namespace quon::internal

namespace quon {

Union<Class_Generic, Error> defclass(List_Generic const& definition) {
  return internal::run(definition, false, false, false);
}
Union<Class_Generic, Error> defgeneric(List_Generic const& definition) {
  return internal::run(definition, false, true, false);
}
Union<Class_Generic, Error> extension(List_Generic const& definition) {
  return internal::run(definition, true, false, false);
}
Union<Class_Generic, Error> defclass_unchecked(List_Generic const& definition) {
  return internal::run(definition, false, false, true);
}
Union<Class_Generic, Error> defgeneric_unchecked(List_Generic const& definition) {
  return internal::run(definition, false, true, true);
}
Union<Class_Generic, Error> extension_unchecked(List_Generic const& definition) {
  return internal::run(definition, true, false, true);
}

}  // namespace quon
