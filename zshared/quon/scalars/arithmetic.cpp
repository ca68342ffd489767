#include "zshared/quon/scalars/arithmetic.h"

#include <cmath>
#include <string>

#include "zshared/quon/callables/callable_handles.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/helpers/object_helpers.h"
#include "zshared/quon/runtime/unwrap.h"
#include "zshared/quon/text/object_value_string.h"

namespace quon::internal {

std::optional<double> number_in_text(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t c : text) {
    if (c > 0x7f) return std::nullopt;
    bytes.push_back(static_cast<char>(c));
  }
  std::size_t first = bytes.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return std::nullopt;
  std::size_t last = bytes.find_last_not_of(" \t\r\n\f\v");
  std::string trimmed = bytes.substr(first, last - first + 1);
  // Only decimal notation: no hexadecimal, no infinity or not-a-number words.
  for (char c : trimmed)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' || c == 'e' ||
          c == 'E'))
      return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(trimmed.c_str(), &end);
  if (end != trimmed.c_str() + trimmed.size()) return std::nullopt;
  return value;
}

operand_view view_of(Any const& operand) {
  operand_view view;
  Any value = unwrap(operand);
  if (is_none(value)) {
    view.kind = operand_view::NONE;
    return view;
  }
  switch (value.get()->type()) {
    case ObjectType::INTEGER:
      view.kind = operand_view::INTEGER;
      view.integer = Integer(value).value();
      return view;
    case ObjectType::FLOAT:
      view.kind = operand_view::FLOAT;
      view.real = Float(value).value();
      return view;
    case ObjectType::BOOLEAN:
      // A boolean converts itself to Float: 1.0 or 0.0.
      view.kind = operand_view::FLOAT;
      view.real = Boolean(value).value() ? 1.0 : 0.0;
      return view;
    case ObjectType::STRING: {
      String text(value);
      if (std::optional<double> number = number_in_text(text.u16())) {
        view.kind = operand_view::FLOAT;
        view.real = *number;
      } else {
        view.kind = operand_view::BOOLEAN;
        view.truth = text.length() != 0;
      }
      return view;
    }
    default:
      break;
  }
  for (Any candidate : {value, value.get()->prototype()}) {
    if (candidate.empty()) continue;
    if (std::optional<Any> as_float = try_convert_to(candidate, Float::getClass())) {
      view.kind = operand_view::FLOAT;
      view.real = Float(*as_float).value();
      return view;
    }
    if (std::optional<Any> as_integer = try_convert_to(candidate, Integer::getClass())) {
      view.kind = operand_view::INTEGER;
      view.integer = Integer(*as_integer).value();
      return view;
    }
  }
  // Every value has a truth.
  view.kind = operand_view::BOOLEAN;
  view.truth = Boolean::from(value).value();
  return view;
}

Any unsupported_argument(Any const& operand) {
  return Error(String("Unsupported argument: {}.").arg(operand));
}

Any float_nan() {
  return Any(std::nan(""));
}

Any float_of(double value) {
  return Any(value);
}

std::optional<int64_t> integral_in_range(double value) {
  if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
  // 2^63 is exactly representable; every double below it in magnitude fits.
  if (value < -9223372036854775808.0 || value >= 9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(value);
}

}  // namespace quon::internal
