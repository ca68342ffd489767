#include "zkernel/access/indexes/i_index.h"

#include <mutex>
#include <utility>

#include "zkernel/access/indexes/index_kinds.h"

namespace tqr {

namespace {

std::mutex& FactoryLock() {
  static std::mutex lock;
  return lock;
}

IndexFactory& Factory() {
  static IndexFactory factory;
  return factory;
}

}  // namespace

smart_ptr<I_Index> CreateIndex(int32_t kind, I_Field* field, I_Value const* keyModel, smart_ptr<I_File> file,
                               I_Localizable* locale, String const& name, uint32_t option,
                               I_IndexStyle* style, I_PropertyContainer const* options) {
  IndexFactory factory;
  {
    std::lock_guard<std::mutex> guard(FactoryLock());
    factory = Factory();
  }
  IndexCreation creation;
  creation.mKind = kind;
  creation.mField = field;
  creation.mKeyModel = keyModel;
  creation.mFile = std::move(file);
  creation.mLocale = locale;
  creation.mName = name;
  creation.mOption = option;
  creation.mStyle = style;
  creation.mOptions = options;
  if (!factory) return MakeIndexOfKind(creation);
  return factory(creation);
}

IndexFactory SetIndexFactory(IndexFactory factory) {
  std::lock_guard<std::mutex> guard(FactoryLock());
  std::swap(Factory(), factory);
  return factory;
}

}  // namespace tqr
