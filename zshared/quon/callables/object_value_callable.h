// The callable object kind, base of every function object, and the constant
// callable that gives the value it was made with. Calls take 0 to 12 argument
// handles and give the value, a pending computation or an error object.
//
// A kind implements the arities it takes by overriding their call entries, or
// all arities at once by overriding call_span. The entries it leaves alone
// complete a short call from the stored defaults of the trailing parameters
// and answer any other count with the argument-count error.
#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "zshared/quon/core/any.h"
#include "zshared/quon/core/handles.h"
#include "zshared/quon/members/field_info.h"

namespace quon::internal {

class object_value_callable : public object_value {
 public:
  object_value_callable() noexcept = default;
  ~object_value_callable() override;
  ObjectType type() const noexcept override { return ObjectType::CALLABLE; }
  void on_release_last_strong() override { destroy_and_release(); }

  virtual void* as_pointer() const noexcept { return nullptr; }
  // Replaces the defaults; a stored Signature object follows them.
  virtual void set_defaults(std::vector<Any> defaults);
  // The declaring class or module while it lives, else empty.
  virtual Any declaring_context() const;
  virtual void set_declaring_context(Any context);
  virtual void set_declaring_context_unsafe(Any context);
  // The stored documentation, or empty (None).
  virtual Any doc() const;
  virtual void set_doc(Any doc);
  // The types of the function: element 0 the result, then one per parameter.
  // A kind that knows its parameter names stores them in `names`.
  virtual std::vector<Type> generate_signature(std::vector<String>* names) const = 0;
  virtual bool has_variadic_parameters() const = 0;
  virtual bool is_method_pointer() const { return false; }
  virtual bool is_multimethod() const { return false; }
  virtual bool is_value() const { return false; }
  // The stored name, or the empty string.
  virtual String name() const;
  // The number of parameters, or -1 when the kind cannot tell.
  virtual int parameter_count() const = 0;
  virtual Type result_type() const = 0;
  // The signature: the stored one, made from its text or producer on first
  // use, else generated from the function's types. Throws an Error when a
  // stored signature disagrees with the generated types.
  virtual Signature signature() const;
  virtual void set_signature_stored_unsafe(Any signature);
  virtual Any call(Any const&, Any const&, Any const&, Any const&, Any const&, Any const&, Any const&,
                   Any const&, Any const&, Any const&, Any const&, Any const&);
  virtual Any call(Any const&, Any const&, Any const&, Any const&, Any const&, Any const&, Any const&,
                   Any const&, Any const&, Any const&, Any const&);
  virtual Any call(Any const&, Any const&, Any const&, Any const&, Any const&, Any const&, Any const&,
                   Any const&, Any const&, Any const&);
  virtual Any call(Any const&, Any const&, Any const&, Any const&, Any const&, Any const&, Any const&,
                   Any const&, Any const&);
  virtual Any call(Any const&, Any const&, Any const&, Any const&, Any const&, Any const&, Any const&,
                   Any const&);
  virtual Any call(Any const&, Any const&, Any const&, Any const&, Any const&, Any const&, Any const&);
  virtual Any call(Any const&, Any const&, Any const&, Any const&, Any const&, Any const&);
  virtual Any call(Any const&, Any const&, Any const&, Any const&, Any const&);
  virtual Any call(Any const&, Any const&, Any const&, Any const&);
  virtual Any call(Any const&, Any const&, Any const&);
  virtual Any call(Any const&, Any const&);
  virtual Any call(Any const&);
  virtual Any call();
  // A copy of this callable with one reference for the caller, or null when
  // the kind cannot be copied.
  virtual object_value_callable* clone() const { return nullptr; }
  virtual bool is_same(object_value_callable const& other) const = 0;

  // Dispatches to the call entry of `count` arguments (at most 12).
  Any call_with(Any const* args, unsigned count);

  // ---- annotations (the map exists only while it holds entries)
  HashMap<String, Any> annotations() const;
  Union<Any, None> annotation_value(String const& name) const;
  bool has_annotation(String const& name) const;
  void set_annotation(String name, Any value);
  void set_annotations(HashMap<String, Any> const& map);
  void remove_annotation(String const& name);
  void reset_annotations();

  Any code() const;
  void set_code(String code);
  std::vector<Any> defaults() const;
  unsigned defaults_count() const;
  std::vector<Any> const& defaults_unsafe() const noexcept { return m_defaults; }
  void set_defaults_raw(std::vector<Any> defaults);
  void set_defaults_unsafe(std::vector<Any> defaults) noexcept { std::swap(m_defaults, defaults); }
  void set_doc_unsafe(Any doc) noexcept { std::swap(m_doc, doc); }
  void rename_unsafe(Any name) noexcept { std::swap(m_name, name); }
  void rename(String name);
  int importance() const noexcept { return m_importance; }
  void set_importance(int importance) noexcept { m_importance = importance; }
  bool is_independent() const noexcept { return m_independent; }
  void set_independent(bool independent) noexcept { m_independent = independent; }
  unsigned required_parameter_count() const;
  // Stores the Signature, or a copy carrying this callable's defaults.
  void set_signature(Signature const& signature);
  // Stores the text; it is read on the first signature().
  void set_signature(String text);
  Any signature_stored() const;

  // Copies the base state from `source` into this freshly made callable.
  void copy_from_unsafe(object_value_callable const& source);

  // "Unable to call function '<name><signature>' with <n> arguments".
  Any error_arguments_count(int count) const;

 protected:
  virtual bool check_generated_signature() const { return true; }
  // Every call entry the kind does not override lands here; the base
  // completes a short call from the defaults.
  virtual Any call_span(std::span<Any const> args);
  // The parameter count that the stored signature declares, or -1.
  int parameter_count_from_signature() const;
  // Gives `copy`, a callable just made by clone(), this callable's base state.
  object_value_callable* with_state_of_this(object_value_callable* copy) const {
    if (copy) copy->copy_from_unsafe(*this);
    return copy;
  }

 private:
  Signature generated_signature() const;

  annotation_map* m_annotations = nullptr;
  Any m_code;
  std::vector<Any> m_defaults;
  Any m_declaring_context;  // a weak-reference object
  Any m_doc;
  int m_importance = 30;
  bool m_independent = false;
  Any m_name;
  Any m_signature;
};

// A callable of a fixed shape: the arity it was made with, its result type as
// its whole signature, and nothing generated to check.
class object_value_callable_fixed : public object_value_callable {
 public:
  object_value_callable_fixed(bool variadic, int parameters) noexcept
      : m_variadic(variadic), m_parameters(parameters) {}
  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override { return m_variadic; }
  int parameter_count() const override { return m_parameters; }
  Type result_type() const override;

 protected:
  bool check_generated_signature() const override { return false; }

 private:
  bool m_variadic;
  int m_parameters;
};

// Gives the value it was made with, whatever the arguments, for calls of up
// to 11 arguments; a call of 12 is the argument-count error. Outside a class
// it takes no parameters, inside one the instance; it says it accepts any
// arguments (variadic) and takes no instance (independent).
class object_value_callable_constant : public object_value_callable {
 public:
  explicit object_value_callable_constant(Any value) noexcept : m_value(std::move(value)) {
    set_independent(true);
  }
  Any const& value() const noexcept { return m_value; }
  bool is_value() const override { return true; }
  std::vector<Type> generate_signature(std::vector<String>* names) const override;
  bool has_variadic_parameters() const override { return true; }
  int parameter_count() const override;
  // The type of the value's class, worked out once.
  Type result_type() const override;
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_callable_constant(m_value));
  }
  // The same value object, or equal scalars.
  bool is_same(object_value_callable const& other) const override;

 protected:
  bool check_generated_signature() const override { return false; }
  Any call_span(std::span<Any const> args) override {
    if (args.size() >= 12) return error_arguments_count(static_cast<int>(args.size()));
    return m_value;
  }

 private:
  Any m_value;
  mutable Any m_result_type;
};

// A handle on a new constant callable.
I_Callable_Generic make_constant_callable(Any value);

}  // namespace quon::internal
