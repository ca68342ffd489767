// Test support: a disk database whose files live on a CrashDisk, so that a
// crash sweep can reopen it after a crash at any write.
#pragma once

#include <bit>
#include <ostream>
#include <string>

#include "support/crash_disk.h"
#include "zkernel/catalog/database/database.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/faces/schema/i_field_ex.h"
#include "zkernel/storage/volumes/db_storage.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr::test {

// A row of a sweep over file layouts; `mSwapped` puts the volumes in the
// byte order of the other kind of machine.
struct CrashLayout {
  char const* mName;
  DbMode mMode;
  bool mSwapped = false;
};

inline void PrintTo(CrashLayout const& layout, std::ostream* out) {
  *out << layout.mName;
}

// The database (not yet created or opened, of any face: the kernel's or the
// SQL one) makes its files on the disk, and renames them there as it does
// on a real one: a create makes them under working names first.
inline void UseCrashFiles(Database_imp& database, CrashDisk& disk) {
  database.put_FileFactory(
      [&disk](std::string const& path) { return smart_ptr<I_File>(new CrashFile(disk, path)); },
      [](I_File& file, std::string const& to) { dynamic_cast<CrashFile&>(file).RenameTo(to); });
}

// Puts a database (not yet created or opened) on the disk under `name`, with
// segments of 4096 bytes.
inline void PlaceOnCrashDisk(Database_imp& database, CrashDisk& disk, char const* name, DbMode mode,
                             bool swapped = false) {
  UseCrashFiles(database, disk);
  database.put_Location(smart_ptr<I_Location>(CreateDiskLocation(name)));
  database.put_Mode(mode);
  database.put_SegmentSize(4096);
  if (swapped) database.put_BigEndian(std::endian::native == std::endian::little);
}

// A database (not yet created or opened) named `name` on the disk, with
// segments of 4096 bytes.
inline smart_ptr<Database> MakeCrashDatabase(CrashDisk& disk, char const* name, DbMode mode,
                                             bool swapped = false) {
  smart_ptr<Database> database(new Database(kStorage_Disk, false));
  PlaceOnCrashDisk(*database, disk, name, mode, swapped);
  return database;
}

// Closes the database and restarts the disk; what the disk then holds is
// the state every crash of a sweep starts from.
inline CrashDisk::Images CloseAndKeepBase(Database& database, CrashDisk& disk) {
  database.Close();
  disk.Restart();
  return disk.Durable();
}

// Opens the database, runs `change(database)` and commits it with a flush
// and a close: the transaction of a sweep.
template <class Change>
void RunCrashTransaction(smart_ptr<Database> const& database, Change change) {
  database->Open();
  change(*database);
  database->Flush();
  database->Close();
}

// Opens the database after a crash: empty when it opens, else why not.
inline std::string OpenAfterCrash(Database& database) {
  try {
    database.Open();
  } catch (xException const& error) {
    return std::string("does not open: ") + error.what();
  }
  return "";
}

// Empty when each lasting volume's header counts the files its table names,
// else what differs: a count behind or ahead of the files misleads the walks
// that stop at it.
inline std::string FileCountMismatch(Database_imp& database) {
  std::string mismatch;
  DbStorage* storage = database.get_Storage();
  if (!storage) return mismatch;
  for (VolumeOnFile* volume : storage->LastingVolumes())
    if (volume && volume->get_IsOpen() && volume->Header().mFileCount != volume->Table().get_NamedCount())
      mismatch += "a header counts " + std::to_string(volume->Header().mFileCount) +
                  " files, its table names " + std::to_string(volume->Table().get_NamedCount()) + "\n";
  return mismatch;
}

inline I_FieldEx& FieldEx(I_Field& field) {
  return *static_cast<I_FieldEx*>(field.QueryInterface(kIID_FieldEx));
}

inline Table& NativeTable(smart_ptr<I_Table> const& table) {
  return dynamic_cast<Table&>(*table);
}

}  // namespace tqr::test
