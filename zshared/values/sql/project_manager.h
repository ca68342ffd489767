// The process-wide register of projects, the counterpart of the database
// register. Whoever opens a project registers it; the register holds no
// reference to it and never deletes it, and a project stands in it at most
// once, in registration order. The list takes no lock of its own: callers
// serialise their use of it under the global engine lock.
#pragma once

#include <cstdint>

#include "zshared/foundation/arrays/array.h"
#include "zshared/foundation/interfaces/singleton.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/values/sql/i_zproject.h"

namespace tqr::zsql {

using ProjectRegister = ArrayOfPtrs<I_ZProject*>;

class ProjectManager : public SingletonEternal<ProjectManager> {
 public:
  // The instance, made on first use.
  static ProjectManager* get_ProjectManager();
  // Destroys the instance; the next get_ProjectManager makes an empty one.
  static void CleanUp();

  // Nothing for a project registered already.
  void RegisterProject(I_ZProject* project);
  // The projects behind it move up one place; an unknown project changes nothing.
  void UnRegisterProject(I_ZProject* project);

  uint32_t get_ProjectCount() const;
  // Position counts from 1; null for 0 or past the count.
  I_ZProject* get_Project(uint32_t position) const;
  // The first project whose name up to its first "." equals `name` without
  // regard to case; null when none does.
  I_ZProject* get_Project(const char16_t* name) const;
  bool IsRegistered(const I_ZProject* project) const;

  // Closes every registered project whose remote flag equals `remote` and
  // that is open, and empties the register; a project whose calls throw is
  // removed all the same.
  void Destroy_Projects(bool remote);

 private:
  friend class Singleton<ProjectManager>;

  ProjectManager();
  ~ProjectManager() override;

  smart_ptr<ProjectRegister> mRegister;
};

}  // namespace tqr::zsql
