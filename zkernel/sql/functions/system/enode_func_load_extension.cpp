#include "zkernel/sql/functions/system/enode_func_load_extension.h"

#include <atomic>
#include <filesystem>

#include "zkernel/base/context/client_context.h"
#include "zkernel/sql/expressions/environment/environment.h"
#include "zkernel/sql/functions/builtin_functions.h"
#include "zshared/foundation/errors/exception.h"

namespace tqr {

namespace {

std::atomic<ExtensionFileLoader> gLoader{nullptr};
std::atomic<ExtensionPermissionCheck> gPermissionCheck{nullptr};

bool MayLoad() {
  ClientContext const* context = GetClientContext();
  if (context->ClientHandler == nullptr) return true;
  ExtensionPermissionCheck const check = gPermissionCheck.load();
  return check != nullptr && check(*context->ClientHandler);
}

std::string ArgumentText(I_ENode* argument) {
  if (argument == nullptr) return {};
  String const text = argument->get_String(0, -1);
  return argument->get_IsNull() ? std::string() : std::string(text.getBufferUtf8());
}

}  // namespace

ExtensionFileLoader SetExtensionFileLoader(ExtensionFileLoader loader) {
  return gLoader.exchange(loader);
}

ExtensionPermissionCheck SetExtensionPermissionCheck(ExtensionPermissionCheck check) {
  return gPermissionCheck.exchange(check);
}

bool IsPathInsideFolder(std::string const& path) {
  std::filesystem::path const asked(path);
  if (asked.is_absolute() || asked.has_root_name() || asked.has_root_directory()) return false;
  for (std::filesystem::path const& part : asked)
    if (part == "..") return false;
  return true;
}

ENode_Func_LoadExtension::ENode_Func_LoadExtension() {
  Describe("load_extension", kFuncCat_Service, 1, 2, u"inAbsOrRelativePath [,inEntryFuncName]",
           u"Loads a Zarquine extension from a shared library or JS/Python script.");
}

smart_ptr<I_ENode> ENode_Func_LoadExtension::Preprocess_alg(Environment* environment) {
  ENode_Func_Int::Preprocess_alg(environment);
  mDatabase = environment ? environment->get_Database() : nullptr;
  mPath = ArgumentText(get_Arg(1));
  mEntryName = ArgumentText(get_Arg(2));
  if (!IsPathInsideFolder(mPath))
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "load_extension", "inAbsOrRelativePath");
  return nullptr;
}

int64_t ENode_Func_LoadExtension::get_LLong(uint32_t) {
  mIsNull = false;
  if (mIsLoaded) return 1;
  if (!MayLoad())
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "load_extension for a user who is no administrator");
  ExtensionFileLoader const loader = gLoader.load();
  if (loader == nullptr)
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "load_extension without an extension loader");
  if (!IsPathInsideFolder(mPath))
    throw xMethodError(ERR_METHOD_WRONG_PARAM_VALUE, "load_extension", "inAbsOrRelativePath");
  loader(mPath, mEntryName, mDatabase);
  mIsLoaded = true;
  return 1;
}

void RegisterLoadExtensionClass() {
  SetFuncClassMaker("ENode_Func_LoadExtension", &MakeForCatalogue<ENode_Func_LoadExtension>);
}

}  // namespace tqr
