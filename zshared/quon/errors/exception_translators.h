// Exception translators: functions registered by libraries whose native
// exceptions should reach the object system as Errors. Each runs a protected
// call, catches the exception types it knows and throws an Error for them,
// letting everything else pass. The latest registered translator is the
// outermost: the first registered sees an exception first. Registration
// happens while the process starts, before other threads convert exceptions.
#pragma once

#include <exception>
#include <functional>

namespace quon {

using exception_translator = std::function<void(std::function<void()> const&)>;

void register_exception_handler(exception_translator handler);

namespace internal {
// Rethrows `stored` through the translators (directly when there are none).
[[noreturn]] void rethrow_translated(std::exception_ptr stored);
}  // namespace internal

}  // namespace quon
