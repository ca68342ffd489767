// Fuzz entry of the database header and the version probes, shared by the
// libFuzzer target and the test that runs it over hostile seeds. The bytes
// are the start of a first volume file: the probes read them from the file
// at `path` as they read a closed database, the header reads them in either
// byte order, and a volume opens over them with the header attached, as a
// database opens. A header that reads keeps its check text within its 64
// bytes and writes back the fields it read. Returns 0 when every reader took
// the bytes or refused them with the kernel's own error, 1 when a header
// breaks those rules.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/storage/header/database_header.h"
#include "zkernel/storage/header/version_probes.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locations/location_factories.h"

namespace tqr::fuzz {

// The header ends at byte 1104; a few segments behind it let a volume open.
inline constexpr size_t kMaxHeaderFile = 3 * 4096;

inline void RunVersionProbes(char const* path) {
  smart_ptr<I_Location> const location(CreateDiskLocation(path));
  for (int probe = 0; probe < 4; ++probe) {
    try {
      switch (probe) {
        case 0:
          (void)GetDatabaseVersion(location);
          break;
        case 1:
          (void)GetSchemaVersion(location);
          break;
        case 2:
          (void)GetDatabaseMode(location);
          break;
        default:
          (void)GetIsStructureEncrypted(location);
          break;
      }
    } catch (xException const&) {  // a file that is no database of this kernel
    }
  }
}

// Reads the header in the given order; a header read must round-trip.
inline int ReadHeader(smart_ptr<I_File> const& file, bool swap) {
  smart_ptr<DatabaseHeader> header(new DatabaseHeader());
  file->Open();
  try {
    header->Read(file.get(), swap);
  } catch (xException const&) {  // too short or without the magic
    file->Close();
    return 0;
  }
  file->Close();
  if (header->get_KeyCheckText().size() > DatabaseHeader::kMaxKeyCheckLength) return 1;
  smart_ptr<I_File> copy(new File_RAM());
  copy->Create();
  header->put_SchemaVersion(header->get_SchemaVersion());
  header->Write(copy.get(), swap);
  smart_ptr<DatabaseHeader> again(new DatabaseHeader());
  again->Read(copy.get(), swap);
  copy->Close();
  bool const same = again->get_FormatVersion() == header->get_FormatVersion() &&
                    again->get_SchemaVersion() == header->get_SchemaVersion() &&
                    again->get_Mode() == header->get_Mode() &&
                    again->get_IsStructureEncrypted() == header->get_IsStructureEncrypted() &&
                    again->get_KeyCheckText() == header->get_KeyCheckText();
  return same ? 0 : 1;
}

inline void OpenWithHeader(smart_ptr<I_File> const& file) {
  smart_ptr<DatabaseHeader> header(new DatabaseHeader());
  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(0, file));
  volume->put_HeaderCustom(header.get());
  try {
    volume->Open();
    (void)header->get_Mode();
    (void)header->get_KeyCheckText();
    volume->Close();
  } catch (xException const&) {  // refused with the kernel's own error
  }
}

inline int FuzzDatabaseHeader(uint8_t const* data, size_t size, char const* path) {
  UseKernelStringsOnce();
  size = std::min(size, kMaxHeaderFile);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
  }
  RunVersionProbes(path);
  std::remove(path);

  smart_ptr<I_File> const file = RamFileOf(data, size, kMaxHeaderFile);
  for (bool swap : {false, true})
    if (ReadHeader(file, swap) != 0) return 1;
  OpenWithHeader(file);
  return 0;
}

}  // namespace tqr::fuzz
