// The object system's set-up as far as the object system offers it: kernel
// exceptions reach scripts as the object system's errors.
//
// STAND-IN for the rest, to be filled in at these places when the object
// system's runtime offers it: its init call, the emptied handler list of the
// root logger, the run of the registered init handlers, the class of table
// headers added to the module "zarquine", and the script functions that
// create functions, aggregates and procedures.
#include "zkernel/startup/object_system_setup.h"

#include <functional>

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/strings/string.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/errors/exception_translators.h"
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
  quon::register_exception_handler(&TranslateKernelException);
}

void RunObjectSystemInitHandlers() {}

}  // namespace tqr
