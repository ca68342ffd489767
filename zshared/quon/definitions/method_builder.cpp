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
  if (own.length() == 0)
    fn->rename(m_name);
  else if (own.u8() != m_name.u8())
    log_error(
        String("[method_builder::operator I_Callable] The source function already has another name: {}.")
            .arg(own));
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
  if (m_independent) fn->set_independent(true);
  for (auto const& [key, value] : m_annotations) fn->set_annotation(key, value);
}

}  // namespace quon::internal
