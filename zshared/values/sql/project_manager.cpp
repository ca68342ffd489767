#include "zshared/values/sql/project_manager.h"

#include <exception>
#include <vector>

namespace tqr::zsql {

ProjectManager::ProjectManager() : mRegister(new ProjectRegister(0, 0)) {}

ProjectManager::~ProjectManager() = default;

ProjectManager* ProjectManager::get_ProjectManager() {
  return Instance();
}

void ProjectManager::CleanUp() {
  Destroy();
}

void ProjectManager::RegisterProject(I_ZProject* project) {
  if (!project || mRegister->FindIndex(project) != 0) return;
  mRegister->Append(project);
}

void ProjectManager::UnRegisterProject(I_ZProject* project) {
  mRegister->RemoveAt(mRegister->FindIndex(project));
}

uint32_t ProjectManager::get_ProjectCount() const {
  return mRegister->get_Count();
}

I_ZProject* ProjectManager::get_Project(uint32_t position) const {
  if (position == 0 || position > mRegister->get_Count()) return nullptr;
  return mRegister->get_ItemAt(position);
}

I_ZProject* ProjectManager::get_Project(const char16_t* name) const {
  const String wanted(name ? name : u"");
  for (uint32_t i = 1; i <= mRegister->get_Count(); ++i) {
    I_ZProject* project = mRegister->get_ItemAt(i);
    const String& full = project->get_Name();
    const int dot = full.find(u'.', 0);
    const String key = dot >= 0 ? full.left(dot) : full;
    if (key.caseCompare(wanted, 0) == 0) return project;
  }
  return nullptr;
}

bool ProjectManager::IsRegistered(const I_ZProject* project) const {
  return project && mRegister->FindIndex(const_cast<I_ZProject*>(project)) != 0;
}

void ProjectManager::Destroy_Projects(bool remote) {
  std::vector<I_ZProject*> projects;
  for (uint32_t i = 1; i <= mRegister->get_Count(); ++i) projects.push_back(mRegister->get_ItemAt(i));
  for (I_ZProject* project : projects) {
    try {
      if (project->get_IsRemote() == remote && project->get_IsOpen()) project->Close();
    } catch (const std::exception&) {
      // Shutdown goes on whatever one project reports (project objects come
      // from outside the system); the project still leaves the register.
    }
    UnRegisterProject(project);
  }
}

}  // namespace tqr::zsql
