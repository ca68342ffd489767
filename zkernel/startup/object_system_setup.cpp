// The object system's set-up for the kernel: its start, the emptied handler
// list of its default logger (the kernel keeps its own logs), kernel
// exceptions reaching scripts as the object system's errors, the start-up
// handlers registered so far, and the table header class in the module
// "zarquine" when that module exists. The kernel start adds the script
// functions of the SQL layer right after.
#include "zkernel/startup/object_system_setup.h"

#include <functional>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/quon/collections/object_value_list.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/errors/exception_translators.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/runtime/init_handlers.h"
#include "zshared/quon/runtime/logger.h"
#include "zshared/quon/runtime/quon_init.h"
#include "zshared/quon/tables/table_header.h"
#include "zshared/quon/text/string.h"

namespace tqr {
namespace {

void TranslateKernelException(std::function<void()> const& call) {
  try {
    call();
  } catch (xException const& error) {
    String const text = error.get_ErrorString();
    throw quon::Error(quon::String(text.view()));
  }
}

}  // namespace

void SetUpObjectSystem() {
  // A failed start has logged its reason and is tried again by the next
  // caller; the steps below do not depend on it.
  static_cast<void>(quon_init());
  quon::List_Generic const handlers = quon::get_logger(quon::String()).handlers();
  if (!handlers.empty()) static_cast<void>(handlers.object()->clear());
  quon::register_exception_handler(&TranslateKernelException);
  quon::internal::invoke_init_handlers_unsafe(quon::internal::InitLevel::All);
  quon::Union<quon::Module, quon::None> const zarquine = quon::find_module(quon::String("zarquine"));
  if (!zarquine.isNone()) static_cast<void>(quon::Module(zarquine).addClass(quon::TableHeader::getClass()));
}

void RunObjectSystemInitHandlers() {
  quon::internal::invoke_init_handlers_unsafe(quon::internal::InitLevel::All);
}

}  // namespace tqr
