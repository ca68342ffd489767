// The callable object kind, base of every function object, and the constant
// callable that gives the value it was made with. Calls take 0 to 12 argument
// handles and give the value, a pending computation or an error object.
#pragma once

#include <span>
#include <vector>

#include "zshared/quon/core/any.h"

namespace quon::internal {

class object_value_callable : public object_value {
 public:
  object_value_callable() noexcept = default;
  ~object_value_callable() override;
  ObjectType type() const noexcept override { return ObjectType::CALLABLE; }
  void on_release_last_strong() override { destroy_and_release(); }

  virtual void* as_pointer() const noexcept { return nullptr; }
  virtual void set_defaults(std::vector<Any> defaults);
  virtual Any declaring_context() const;
  virtual void set_declaring_context(Any context);
  virtual void set_declaring_context_unsafe(Any context);
  virtual Any doc() const;
  virtual void set_doc(Any doc);
  virtual Any generate_signature() const = 0;
  virtual bool has_variadic_parameters() const = 0;
  virtual bool is_method_pointer() const { return false; }
  virtual bool is_multimethod() const { return false; }
  virtual bool is_value() const { return false; }
  virtual Any name() const;
  virtual int parameter_count() const = 0;
  virtual Any result_type() const = 0;
  virtual Any signature() const;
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

  // Dispatches to the call slot of `count` arguments (at most 12).
  Any call_with(Any const* args, unsigned count);

  std::vector<Any> const& defaults_unsafe() const noexcept { return m_defaults; }
  void set_doc_unsafe(Any doc) noexcept { std::swap(m_doc, doc); }
  void rename_unsafe(Any name) noexcept { std::swap(m_name, name); }
  void rename(Any name);
  int importance() const noexcept { return m_importance; }
  void set_importance(int importance) noexcept { m_importance = importance; }
  bool is_independent() const noexcept { return m_independent; }
  void set_independent(bool independent) noexcept { m_independent = independent; }
  Any code() const;

  // Copies the base state from `source` into this freshly made callable.
  void copy_from_unsafe(object_value_callable const& source);

 protected:
  virtual bool check_generated_signature() const { return true; }
  // Every call slot lands here unless a kind overrides the slot itself.
  virtual Any call_span(std::span<Any const> args);
  // Gives `copy`, a callable just made by clone(), this callable's base state.
  object_value_callable* with_state_of_this(object_value_callable* copy) const {
    copy->copy_from_unsafe(*this);
    return copy;
  }

 private:
  void* m_annotations = nullptr;
  Any m_code;
  std::vector<Any> m_defaults;
  Any m_declaring_context;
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
  Any generate_signature() const override { return result_type(); }
  bool has_variadic_parameters() const override { return m_variadic; }
  int parameter_count() const override { return m_parameters; }
  Any result_type() const override { return Any(); }

 protected:
  bool check_generated_signature() const override { return false; }

 private:
  bool m_variadic;
  int m_parameters;
};

// Gives the value it was made with, whatever the arguments.
class object_value_callable_constant : public object_value_callable_fixed {
 public:
  explicit object_value_callable_constant(Any value) noexcept
      : object_value_callable_fixed(true, 0), m_value(std::move(value)) {}
  Any const& value() const noexcept { return m_value; }
  bool is_value() const override { return true; }
  object_value_callable* clone() const override {
    return with_state_of_this(new object_value_callable_constant(m_value));
  }
  bool is_same(object_value_callable const& other) const override;

 protected:
  Any call_span(std::span<Any const>) override { return m_value; }

 private:
  Any m_value;
};

}  // namespace quon::internal
