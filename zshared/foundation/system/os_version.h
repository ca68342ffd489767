// Version probes of the operating system and of its shell libraries. They
// answer for the family of systems that carry those libraries; elsewhere the
// libraries cannot be loaded and the probes report absence (false, or 0 for
// the packed forms).
#pragma once

#include <cstdint>

namespace tqr {

// The version record a library's "DllGetVersion" export fills; the caller sets
// cbSize before the call.
struct DLLVERSIONINFO {
  uint32_t cbSize;
  uint32_t dwMajorVersion;
  uint32_t dwMinorVersion;
  uint32_t dwBuildNumber;
  uint32_t dwPlatformID;
};

using ModuleHandle = void*;

// Calls "DllGetVersion" of an already loaded module; true when it reports
// success (0), false when it fails or the module has no such export.
bool GetDllVersion(ModuleHandle module, DLLVERSIONINFO* info);

// Loads the library by name (false when it cannot be loaded). A library without
// "DllGetVersion" answers true and leaves the record alone.
bool GetDllVersion(const char* libraryName, DLLVERSIONINFO* info);

bool GetCommCtrlVersion(uint32_t* major, uint32_t* minor);
bool GetShellVersion(uint32_t* major, uint32_t* minor);

// Major in the high half, minor in the low half.
uint32_t GetCommCtrlVersion();
// Minor in the high half, major in the low half.
uint32_t GetShellVersion();

// True on the NT platform; asked once per process.
bool IsWindowsNTFamilyOS();

}  // namespace tqr
