// Where a database, a file or a folder lives. Paths use the backslash as
// separator, and a location known to be a folder ends with one; the
// translation to the operating system's separator happens only at the system
// call (see native_path.h).
#pragma once

#include <cstdint>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

class I_Disk_Location;

class I_Location : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 1003;

  virtual smart_ptr<I_Location> Clone() const = 0;
  virtual const String& get_Path() const = 0;
  virtual void put_Path(const String& path) = 0;
  virtual void put_Path(const char16_t* path) = 0;
  virtual bool get_IsUndefined() const = 0;
  // Empty when this location has no path.
  virtual smart_ptr<I_Location> get_ChildLocation(const String& name) const = 0;
  virtual smart_ptr<I_Location> get_ChildLocation(const char16_t* name) const = 0;
  virtual smart_ptr<I_Location> get_ChildLocation(const char* name) const = 0;
  virtual smart_ptr<I_Location> get_ParentDirectory() const = 0;
};

class I_Disk_Location : public I_Location {
 public:
  static constexpr uint32_t kInterfaceId = 402;
  static constexpr char sPathDelimiterA = '\\';
  static constexpr char16_t sPathDelimiterU = u'\\';

  // The part of the path after its last backslash.
  virtual const String& get_FileName() const = 0;
  virtual bool get_IsDirectory() const = 0;
  virtual void put_IsDirectory(bool isDirectory) = 0;
  virtual bool get_Exists() const = 0;

  // The folder of the running program, made on first use.
  static smart_ptr<I_Disk_Location> GetAppLocation();
  // An empty pointer makes the next GetAppLocation find the folder anew.
  static void SetAppLocation(smart_ptr<I_Disk_Location> location);
  // The system's temporary folder, with a trailing separator.
  static smart_ptr<I_Disk_Location> GetTempDir();
  // A new, empty file in the temporary folder whose name starts with
  // `prefix` and is unique; the location names that file.
  static smart_ptr<I_Disk_Location> GetTempFile(const String& prefix);
};

}  // namespace tqr
