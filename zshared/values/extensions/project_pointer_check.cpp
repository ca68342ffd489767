#include "zshared/values/extensions/project_pointer_check.h"

#include "zshared/values/sql/project_manager.h"

namespace tqr::zsql {

bool IsValidProjectPointer(const I_ZProject* project) {
  return ProjectManager::get_ProjectManager()->IsRegistered(project);
}

}  // namespace tqr::zsql
