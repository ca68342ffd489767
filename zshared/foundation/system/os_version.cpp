#include "zshared/foundation/system/os_version.h"

#include <dlfcn.h>

namespace tqr {
namespace {

using DllGetVersionFunc = int32_t (*)(DLLVERSIONINFO*);

DllGetVersionFunc FindDllGetVersion(ModuleHandle module) {
  return reinterpret_cast<DllGetVersionFunc>(dlsym(module, "DllGetVersion"));
}

// Loads the library and asks its version into a fresh record; a library
// without the export counts as version 0.0.
bool ReadLibraryVersion(const char* libraryName, uint32_t* major, uint32_t* minor) {
  DLLVERSIONINFO info{};
  info.cbSize = sizeof(DLLVERSIONINFO);
  if (!GetDllVersion(libraryName, &info)) return false;
  if (major) *major = info.dwMajorVersion;
  if (minor) *minor = info.dwMinorVersion;
  return true;
}

}  // namespace

bool GetDllVersion(ModuleHandle module, DLLVERSIONINFO* info) {
  if (module == nullptr) return false;
  DllGetVersionFunc func = FindDllGetVersion(module);
  return func != nullptr && func(info) == 0;
}

bool GetDllVersion(const char* libraryName, DLLVERSIONINFO* info) {
  if (libraryName == nullptr) return false;
  void* module = dlopen(libraryName, RTLD_LAZY | RTLD_LOCAL);
  if (module == nullptr) return false;
  bool ok = true;
  if (DllGetVersionFunc func = FindDllGetVersion(module)) ok = func(info) == 0;
  dlclose(module);
  return ok;
}

bool GetCommCtrlVersion(uint32_t* major, uint32_t* minor) {
  return ReadLibraryVersion("comctl32.dll", major, minor);
}

bool GetShellVersion(uint32_t* major, uint32_t* minor) {
  return ReadLibraryVersion("shell32.dll", major, minor);
}

uint32_t GetCommCtrlVersion() {
  uint32_t major = 0, minor = 0;
  GetCommCtrlVersion(&major, &minor);
  return (major & 0xFFFFu) << 16 | (minor & 0xFFFFu);
}

uint32_t GetShellVersion() {
  uint32_t major = 0, minor = 0;
  GetShellVersion(&major, &minor);
  return (minor & 0xFFFFu) << 16 | (major & 0xFFFFu);
}

bool IsWindowsNTFamilyOS() {
  // No NT version query exists on this platform family; the answer is fixed.
  static const bool answer = false;
  return answer;
}

}  // namespace tqr
