// A path on the local disk: the one concrete location of the foundation.
// put_Path turns forward slashes into backslashes (paths longer than one
// character) and keeps a trailing backslash on folders; children and parents
// are clones with a changed path.
#pragma once

#include <optional>

#include "zshared/foundation/locations/i_location.h"

namespace tqr {

class Location : public UnknownImpl<I_Disk_Location> {
 public:
  Location() = default;
  // Null gives an undefined location.
  explicit Location(const String* path);
  explicit Location(const char16_t* path);
  // The copy's folder state is "not decided".
  Location(const Location& other);
  // Keeps the target's folder state.
  Location& operator=(const Location& other);

  const INTERFACE_ITEM* GetInterfaceTable() const override;

  smart_ptr<I_Location> Clone() const override;
  const String& get_Path() const override;
  void put_Path(const String& path) override;
  void put_Path(const char16_t* path) override;
  bool get_IsUndefined() const override { return !mPath.has_value(); }
  smart_ptr<I_Location> get_ChildLocation(const String& name) const override;
  smart_ptr<I_Location> get_ChildLocation(const char16_t* name) const override;
  smart_ptr<I_Location> get_ChildLocation(const char* name) const override;
  smart_ptr<I_Location> get_ParentDirectory() const override;

  const String& get_FileName() const override;
  bool get_IsDirectory() const override;
  void put_IsDirectory(bool isDirectory) override;
  bool get_Exists() const override;

  // Finds the program's folder and stores it as the application location.
  static smart_ptr<I_Disk_Location> MakeNewAppLocation();

 private:
  enum FolderState { kUndecided = 0, kFolder = 1, kNotFolder = 2 };

  std::optional<String> mPath;
  mutable String mFileName;
  int mFolderState = kUndecided;
};

}  // namespace tqr
