#include "zkernel/startup/script_module_functions.h"

#include <span>
#include <vector>

#include "zshared/foundation/errors/exception.h"
#include "zshared/quon/callables/object_value_callable.h"
#include "zshared/quon/callables/object_value_native_function.h"
#include "zshared/quon/errors/error.h"
#include "zshared/quon/modules/module.h"
#include "zshared/quon/text/string.h"

namespace tqr::zsql {
namespace {

using quon::Any;

// The name argument: a text, else the binding's error naming the type.
quon::String NameArgument(Any const& value) {
  if (!quon::String::getType().matches(value)) throw quon::BadArgument(quon::String("name: String expected"));
  return quon::String(value);
}

[[noreturn]] void NotYetSupported(char16_t const* what) {
  throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, what);
}

Any CreateFunction(std::span<Any const> args) {
  if (NameArgument(args[0]).length() == 0) return quon::Error(quon::String("Function name is empty."));
  NotYetSupported(u"SQL functions written in scripts");
}

Any CreateDatabaseFunction(std::span<Any const> args) {
  if (NameArgument(args[1]).length() == 0) return quon::Error(quon::String("Function name is empty."));
  NotYetSupported(u"SQL functions written in scripts");
}

Any CreateFunctionAggregate(std::span<Any const> args) {
  if (NameArgument(args[0]).length() == 0) return quon::Error(quon::String("Function name is empty."));
  NotYetSupported(u"SQL aggregates written in scripts");
}

// The database is checked before the name, and scripts have no database
// objects yet.
Any CreateDatabaseFunctionAggregate(std::span<Any const>) {
  NotYetSupported(u"SQL aggregates written in scripts");
}

Any CreateDatabaseProcedure(std::span<Any const> args) {
  if (NameArgument(args[1]).length() == 0) return quon::Error(quon::String("Procedure name is empty."));
  NotYetSupported(u"SQL procedures written in scripts");
}

Any CreateProcedure(std::span<Any const> args) {
  if (NameArgument(args[0]).length() == 0) return quon::Error(quon::String("Procedure name is empty."));
  NotYetSupported(u"SQL procedures written in scripts");
}

struct ModuleFunction {
  char const* mName;
  quon::internal::native_body mBody;
  char const* mParameters;
  char const* mDoc;
  bool mResultTypeDefaultsToNone;
};

constexpr char kAggregateParameters[] =
    "name, funcDesc, argsDesc, minArgsCount, maxArgsCount, xInit, xStep, xFinish, resultType";
constexpr char kDatabaseAggregateParameters[] =
    "db, name, funcDesc, argsDesc, minArgsCount, maxArgsCount, xInit, xStep, xFinish, resultType";

constexpr ModuleFunction kFunctions[] = {
    {"create_function", &CreateFunction, "name, func",
     "Adds a global SQL function that is available to all databases.", false},
    {"create_database_function", &CreateDatabaseFunction, "db, name, func",
     "Adds a SQL function for the database.", false},
    {"create_function_aggregate", &CreateFunctionAggregate, kAggregateParameters,
     "Adds a SQL aggregate function.\n", true},
    {"create_database_function_aggregate", &CreateDatabaseFunctionAggregate, kDatabaseAggregateParameters,
     "Adds a SQL aggregate function for the database.\n", true},
    {"create_database_procedure", &CreateDatabaseProcedure, "db, name, func",
     "Adds a SQL procedure for the database.", false},
    {"create_procedure", &CreateProcedure, "name, func",
     "Adds a SQL procedure that is available to all databases.", false},
};

struct ModuleConstant {
  char const* mName;
  int mValue;
};

constexpr ModuleConstant kConstants[] = {
    {"ZARQUINE_TYPE_DOUBLE", 6}, {"ZARQUINE_TYPE_INT64", 7}, {"ZARQUINE_TYPE_TEXT", 10},
    {"ZARQUINE_TYPE_BOOL", 2},   {"ZARQUINE_TYPE_ARRAY", 1}, {"ZARQUINE_TYPE_VARIANT", 13},
};

}  // namespace

void AddScriptModuleFunctions() {
  quon::Union<quon::Module, quon::Error> const got = quon::get_module(quon::String("zarquine"));
  if (got.isError()) return;
  quon::Module const module{Any(got)};
  for (ModuleFunction const& function : kFunctions) {
    quon::I_Callable_Generic const callable =
        quon::internal::make_native_function(function.mName, function.mBody, function.mParameters, true);
    quon::internal::object_value_callable* const object = callable.object();
    if (function.mResultTypeDefaultsToNone) object->set_defaults({quon::None::value()});
    object->set_doc(quon::String(function.mDoc));
    (void)module.addCallable(callable);  // a refused function is left out
  }
  for (ModuleConstant const& constant : kConstants)
    quon::internal::module_insert_property(
        module, quon::String(constant.mName),
        quon::Property::create(quon::internal::make_constant_callable(Any(constant.mValue))));
}

}  // namespace tqr::zsql
