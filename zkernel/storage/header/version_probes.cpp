#include "zkernel/storage/header/version_probes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zkernel/base/reporting/kernel_logs.h"
#include "zkernel/storage/header/database_header.h"
#include "zshared/foundation/databases/database_manager.h"
#include "zshared/foundation/databases/db_file_names.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/create_file.h"
#include "zshared/foundation/locks/engine_lock.h"

namespace tqr {
namespace {

// Versions of the early formats, which kept the version in the first volume
// bytes and had no database header.
constexpr uint16_t kEarlyVersions[] = {1, 18, 289, 292, 384, 390, 393, 400};
constexpr uint32_t kFirstHeaderedVersion = 512;

bool HasHeaderMagic(I_File* file) {
  char magic[4];
  return file->Read(magic, DatabaseHeader::kFileOffset, sizeof magic) == sizeof magic &&
         std::memcmp(magic, "ZARQ", sizeof magic) == 0;
}

// The early formats are told by bytes 4 and 5 of the file. A volume of the
// current format holds its segment size there, which can look like an early
// version (16 MiB does), so the header's magic is tested first.
uint32_t ReadFormatVersion(I_File* file, DatabaseHeader& header) {
  uint8_t head[8] = {};
  uint32_t const got = file->Read(head, 0, sizeof head);
  bool const swap = got >= 2 && head[0] == 0xFF && head[1] == 0xFF;
  if (!HasHeaderMagic(file) && got == sizeof head) {
    if (head[1] != 2) std::reverse(head + 4, head + 8);
    uint16_t const early = static_cast<uint16_t>(head[5] << 8 | head[4]);
    if (std::find(std::begin(kEarlyVersions), std::end(kEarlyVersions), early) != std::end(kEarlyVersions))
      return early;
  }
  header.Read(file, swap);
  return header.get_FormatVersion();
}

uint32_t ProbeFormatVersion(smart_ptr<I_Location> const& location, DatabaseHeader& header) {
  smart_ptr<I_File> file(CreateFile(location));
  file->put_IsReadOnly(true);
  file->Open();
  uint32_t version = 0;
  try {
    version = ReadFormatVersion(file.get(), header);
  } catch (...) {
    file->Close();
    throw;
  }
  file->Close();
  return version;
}

[[noreturn]] void ThrowNotADatabase(smart_ptr<I_Location> const& location) {
  throw xOSFileError(ERR_OS_FILE_NOT_ZARQUINE_DATABASE, location->get_Path().c_str());
}

// The header of a file of the current format.
void ProbeHeader(smart_ptr<I_Location> const& location, DatabaseHeader& header) {
  uint32_t const version = ProbeFormatVersion(location, header);
  if (version == 0) ThrowNotADatabase(location);
  if (version < kFirstHeaderedVersion)
    throw xDBError(ERR_DB_VERSION, std::to_string(version), std::to_string(DatabaseHeader::kCurrentVersion));
}

}  // namespace

uint16_t GetCurrentVersion() {
  return DatabaseHeader::kCurrentVersion;
}

uint32_t GetDatabaseVersion(smart_ptr<I_Location> location) {
  StGlobalEngineLock engine;
  DatabaseHeader header;
  uint32_t const version = ProbeFormatVersion(location, header);
  if (version == 0) ThrowNotADatabase(location);
  return version;
}

uint16_t GetSchemaVersion(smart_ptr<I_Location> location) {
  StGlobalEngineLock engine;
  DatabaseHeader header;
  ProbeHeader(location, header);
  return header.get_SchemaVersion();
}

DbMode GetDatabaseMode(smart_ptr<I_Location> location) {
  StGlobalEngineLock engine;
  DatabaseHeader header;
  ProbeHeader(location, header);
  return header.get_Mode();
}

bool GetIsStructureEncrypted(smart_ptr<I_Location> location) {
  StGlobalEngineLock engine;
  DatabaseHeader header;
  ProbeHeader(location, header);
  return header.get_IsStructureEncrypted();
}

String GetDatabaseName(smart_ptr<I_Database> database) {
  StGlobalEngineLock engine;
  if (!database) return String();
  smart_ptr<I_Location> location = database->get_Location();
  if (!location) return String();
  return location->get_Path();
}

bool get_IsProject(smart_ptr<I_Database> database) {
  StWarningsModeSaver quiet(0);
  return IsProject(database);
}

bool get_IsProject(String const& path) {
  StWarningsModeSaver quiet(0);
  return IsProject(path);
}

smart_ptr<I_Database> get_Database(uint32_t number) {
  StGlobalEngineLock engine;
  return smart_ptr<I_Database>(DatabaseManager::get_DatabaseManager()->get_Database(number));
}

smart_ptr<I_Database> get_Database(char16_t const* name) {
  StGlobalEngineLock engine;
  return smart_ptr<I_Database>(DatabaseManager::get_DatabaseManager()->get_Database(name));
}

}  // namespace tqr
