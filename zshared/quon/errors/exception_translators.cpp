#include "zshared/quon/errors/exception_translators.h"

#include <stdexcept>
#include <utility>

namespace quon {

namespace {

exception_translator& chain() {
  static auto* c = new exception_translator;  // kept until the process ends
  return *c;
}

}  // namespace

void register_exception_handler(exception_translator handler) {
  if (!handler) throw std::invalid_argument("empty exception translator");
  exception_translator& c = chain();
  if (!c) {
    c = std::move(handler);
    return;
  }
  c = [handler = std::move(handler), previous = c](std::function<void()> const& call) {
    handler([&] { previous(call); });
  };
}

namespace internal {

void rethrow_translated(std::exception_ptr stored) {
  exception_translator const& c = chain();
  if (!c) std::rethrow_exception(stored);
  c([&] { std::rethrow_exception(stored); });
  // A chain that swallowed the exception leaves nothing to describe it.
  throw std::bad_exception();
}

}  // namespace internal
}  // namespace quon
