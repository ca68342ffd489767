// Native descriptions of enum classes: the constants (parsed from the text
// of a native enumerator list, or given one by one), labels, aliases,
// annotations, documentation, examples by language and the parent module,
// turned into a new enum class by `build`. A builder never fails while it is
// filled: the last error is recorded and returned by `build` instead of a
// class, and thrown by `unwrap`.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "zshared/quon/core/handles.h"
#include "zshared/quon/definitions/builder_support.h"
#include "zshared/quon/definitions/enum_classes.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/text/string.h"

namespace quon::internal {

// One constant as native code declares it; a constant without a value takes
// its predecessor's plus one (the next bit for flags).
struct enumerator {
  bool has_value = false;
  String name;
  int64_t value = 0;

  enumerator(char const* constant_name) : name(constant_name) {}
  enumerator(char const* constant_name, int64_t constant_value)
      : has_value(true), name(constant_name), value(constant_value) {}
  enumerator(String constant_name, std::optional<int64_t> constant_value = std::nullopt)
      : has_value(constant_value.has_value()),
        name(std::move(constant_name)),
        value(constant_value.value_or(0)) {}
};

// Texts compared by their UTF-8 bytes, in the order they were added.
using text_pairs = std::vector<std::pair<String, String>>;

// The lower-case form used for every lookup by name or text.
String lower_text(String const& text);

// What the enum and string-enum builders share: annotations, labels, doc,
// the recorded error, examples, the parent module and the name.
class enum_description {
 public:
  using build_result = Union<Class_Generic, Computed<Class_Generic>, Error>;

  std::vector<std::pair<String, Any>> const& annotations() const noexcept { return m_annotations; }
  text_pairs const& labels() const noexcept { return m_labels; }
  String const& doc() const noexcept { return m_doc; }
  // The last error recorded while the description was filled.
  std::optional<Error> const& error() const noexcept { return m_error; }
  // Empty until the first example.
  HashMap_Generic const& examples() const noexcept { return m_examples; }
  // Nothing, a module name (String) or a Module.
  Any const& parent_module_setting() const noexcept { return m_parent_module; }
  String const& name() const noexcept { return m_name; }

 protected:
  explicit enum_description(String name) : m_name(std::move(name)) {}

  void set_annotation(String const& name, Any const& value);
  void add_label(String name, String text) { m_labels.emplace_back(lower_text(name), std::move(text)); }
  void set_doc(String text) { m_doc = std::move(text); }
  // An empty language records "[<builder>::example] The language name is empty.".
  void set_example(char const* builder, String&& language, String&& code);
  void set_parent_module(Any module) { m_parent_module = std::move(module); }
  void record_error(Error error) { m_error.emplace(std::move(error)); }
  // The description's outcome as the builders answer it: the recorded error
  // first, else what `define` gives.
  build_result answer(Union<Class_Generic, Error> const& defined) const;
  // Evaluates a computed outcome and throws an error.
  static Class_Generic unwrap_result(build_result const& result);

 private:
  std::vector<std::pair<String, Any>> m_annotations;
  text_pairs m_labels;
  String m_doc;
  std::optional<Error> m_error;
  HashMap_Generic m_examples;
  Any m_parent_module;
  String m_name;
};

enum class enum_kind { closed, flags, open };

class enum_builder_base : public enum_description {
 public:
  // Alias (lower case) to constant name (lower case), the first one kept.
  text_pairs const& aliases() const noexcept { return m_aliases; }
  std::vector<enumerator> const& enumerators() const noexcept { return m_enumerators; }

 protected:
  explicit enum_builder_base(String name) : enum_description(std::move(name)) {}
  enum_builder_base(String name, std::initializer_list<enumerator> constants)
      : enum_description(std::move(name)), m_enumerators(constants) {}
  // `constants` is the text of a native enumerator list without braces:
  // "LESS = -1, EQUAL = 0, GREATER = 1" or bare names.
  enum_builder_base(String name, char const* constants);

  static constexpr char const* kBuilderName = "enum_builder";

  void add_alias(String alias, String name);
  build_result build_kind(enum_kind kind) const;

 private:
  void parse(char const* constants);

  text_pairs m_aliases;
  std::vector<enumerator> m_enumerators;
};

// The fluent setters every enum builder shares, over the base that keeps
// what they set.
template <class Builder, class Base>
class enum_setters : public Base {
 public:
  using Base::Base;

  Builder& annotation(String const& name, Any const& value) {
    this->set_annotation(name, value);
    return self();
  }
  Builder& annotation(String const& name) { return annotation(name, None::value()); }
  // String enums key labels by the constant's text in lower case.
  Builder& label(String name, String text) {
    this->add_label(std::move(name), std::move(text));
    return self();
  }
  Builder& doc(String text) {
    this->set_doc(std::move(text));
    return self();
  }
  Builder& example(String language, String code) {
    this->set_example(Base::kBuilderName, std::move(language), std::move(code));
    return self();
  }
  Builder& example_cpp(String code) { return example(language_name_cpp(), std::move(code)); }
  Builder& example_js(String code) { return example(language_name_js(), std::move(code)); }
  Builder& example_py(String code) { return example(language_name_python(), std::move(code)); }
  Builder& example_js_py(String code) {
    example_js(code);
    return example_py(std::move(code));
  }
  Builder& parent_module(String name) {
    this->set_parent_module(std::move(name));
    return self();
  }
  Builder& parent_module(Module module) {
    this->set_parent_module(std::move(module));
    return self();
  }

 protected:
  Builder& self() noexcept { return static_cast<Builder&>(*this); }
};

// The three integer enum builders.
template <class Builder, enum_kind Kind, class I>
class enum_builder_of : public enum_setters<Builder, enum_builder_base> {
 public:
  explicit enum_builder_of(String name) : enum_builder_of::enum_setters(std::move(name)) {}
  enum_builder_of(String name, char const* constants)
      : enum_builder_of::enum_setters(std::move(name), constants) {}
  enum_builder_of(String name, std::initializer_list<enumerator> constants)
      : enum_builder_of::enum_setters(std::move(name), constants) {}

  Builder& alias(String alias_name, String name) {
    this->add_alias(std::move(alias_name), std::move(name));
    return this->self();
  }

  typename enum_builder_of::build_result build() const { return this->build_kind(Kind); }
  Class<I> unwrap() const { return Class<I>(this->unwrap_result(build())); }
};

class enum_builder : public enum_builder_of<enum_builder, enum_kind::closed, I_Enum> {
 public:
  using enum_builder_of::enum_builder_of;
};
class flags_builder : public enum_builder_of<flags_builder, enum_kind::flags, I_Flags> {
 public:
  using enum_builder_of::enum_builder_of;
};
class open_enum_builder : public enum_builder_of<open_enum_builder, enum_kind::open, I_OpenEnum> {
 public:
  using enum_builder_of::enum_builder_of;
};

class string_enum_builder_base : public enum_description {
 public:
  std::vector<String> const& values() const noexcept { return m_values; }

 protected:
  explicit string_enum_builder_base(String name) : enum_description(std::move(name)) {}
  string_enum_builder_base(String name, std::vector<String>&& values)
      : enum_description(std::move(name)), m_values(std::move(values)) {}

  static constexpr char const* kBuilderName = "string_enum_builder";

  build_result build_kind(bool open) const;

 private:
  std::vector<String> m_values;
};

// The two string enum builders.
template <class Builder, bool Open, class I>
class string_enum_builder_of : public enum_setters<Builder, string_enum_builder_base> {
 public:
  explicit string_enum_builder_of(String name) : string_enum_builder_of::enum_setters(std::move(name)) {}
  string_enum_builder_of(String name, std::vector<String>&& values)
      : string_enum_builder_of::enum_setters(std::move(name), std::move(values)) {}

  typename string_enum_builder_of::build_result build() const { return this->build_kind(Open); }
  Class<I> unwrap() const { return Class<I>(this->unwrap_result(build())); }
};

class string_enum_builder : public string_enum_builder_of<string_enum_builder, false, I_StringEnum> {
 public:
  using string_enum_builder_of::string_enum_builder_of;
};
class open_string_enum_builder
    : public string_enum_builder_of<open_string_enum_builder, true, I_OpenStringEnum> {
 public:
  using string_enum_builder_of::string_enum_builder_of;
};

}  // namespace quon::internal
