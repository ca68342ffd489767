#include "zshared/quon/definitions/method_builder.h"

#include "zshared/quon/callables/object_value_callable_abstract.h"
#include "zshared/quon/runtime/warnings.h"

namespace quon::internal {

I_Callable_Generic method_builder_base::create_abstract_function(result_type_function result_type) {
  return I_Callable_Generic(Any(instance_ptr{new object_value_callable_abstract(result_type)}));
}

I_Callable_Generic method_builder_base::build(result_type_function result_type) const {
  I_Callable_Generic function = m_function.empty() ? create_abstract_function(result_type) : m_function;
  decorate(function);
  return function;
}

void method_builder_base::decorate(I_Callable_Generic const& function) const {
  object_value_callable* fn = function.object();
  if (!fn) return;
  String own = function.name();
  if (m_name.length() != 0 && own.u8() != m_name.u8()) {
    // The class entry must carry the builder's name; the log only tells that
    // a name given elsewhere is being replaced.
    if (own.length() != 0)
      log_error(
          String("[method_builder::operator I_Callable] The source function already has another name: {}.")
              .arg(own));
    fn->rename(m_name);
  }
  if (!m_defaults.empty()) {
    // More defaults than parameters would make the callable claim optional
    // parameters it does not have.
    int count = fn->parameter_count();
    if (!fn->has_variadic_parameters() && count >= 0 && m_defaults.size() > static_cast<std::size_t>(count))
      log_error(
          String("[method_builder::operator I_Callable] Unable to update optional parameters of the source "
                 "function."));
    else
      fn->set_defaults(m_defaults);
  }
  if (m_doc && m_doc->length() > 0) fn->set_doc(*m_doc);
  if (m_signature && m_signature->length() > 0) fn->set_signature(*m_signature);
  if (m_importance) fn->set_importance(*m_importance);
  // The builder's mark wins, also over an independent constant.
  fn->set_independent(m_independent);
  for (auto const& [key, value] : m_annotations) fn->set_annotation(key, value);
  if (!m_examples.empty()) fn->set_annotation(String("@examples"), m_examples);
}

void method_builder_base::assign_value(Any value) {
  m_function = make_value_function(std::move(value));
}

void method_builder_base::assign_getter_field(meta_field_untyped key, accessor_type_getter type) {
  m_function = make_field_getter(key, type);
}

void method_builder_base::assign_getter_field_fixed(meta_field_untyped key, unsigned index,
                                                    accessor_type_getter type) {
  m_function = make_field_getter_fixed(key, index, type);
}

void method_builder_base::assign_setter_field(meta_field_untyped key, accessor_type_getter type) {
  m_function = make_field_setter(key, type);
}

void method_builder_base::assign_setter_field_fixed(meta_field_untyped key, unsigned index,
                                                    accessor_type_getter type) {
  m_function = make_field_setter_fixed(key, index, type);
}

}  // namespace quon::internal
