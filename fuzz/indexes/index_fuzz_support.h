// What the index fuzz entries share: their 32-bit key values, the embedded
// file that holds the outside bytes, the rule for a step over them, and the
// diagnosis, which reports damage and never throws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zkernel/access/indexes/index_imp.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/enums/value_types.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/foundation/streams/string_stream.h"
#include "zshared/values/core/i_value.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::fuzz {

inline smart_ptr<I_Value> FuzzKey(uint32_t key) {
  static bool const kValues = (internal::RegisterStandardValues(), true);
  (void)kValues;
  smart_ptr<I_Value> value(internal::CreateValue(kTypeULong, internal::kValueNullable, nullptr, nullptr));
  value->put_ULong(key);
  return value;
}

// The bytes as embedded file 77 of a volume in memory; the file is closed,
// ready for an index to open it.
struct FuzzIndexBytes {
  smart_ptr<VolumeOnFile> mVolume;
  smart_ptr<I_File> mFile;
};

inline FuzzIndexBytes MakeFuzzIndexFile(uint8_t const* data, size_t size, bool swapped) {
  FuzzIndexBytes made;
  made.mVolume = smart_ptr<VolumeOnFile>(new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM())));
  made.mVolume->put_SegmentSize(4096);
  made.mVolume->put_SwappedByteOrder(swapped);
  made.mVolume->Create();
  made.mFile = made.mVolume->CreateEmbeddedFile(77);
  made.mFile->Create();
  if (size) made.mFile->Write(data, 0, static_cast<uint32_t>(size));
  made.mFile->Close();
  return made;
}

// One step over a damaged index: refusing the damage with the kernel's own
// error is what is asked; anything else escapes to the entry.
template <class Action>
void FuzzStep(Action&& action) {
  try {
    action();
  } catch (xException const&) {
    // Refused with the kernel's own error: the step passed.
  }
}

// The diagnosis at the highest verbosity, whose report reads the damaged
// keys, and at the lowest, which stops at the first damage; false when
// either threw the kernel's error.
inline bool FuzzDiagnose(Index_Imp& index) {
  try {
    String text;
    smart_ptr<I_OStream> report(new String_Stream(text));
    index.Diagnose(report.get(), 4);
    index.Diagnose(nullptr, 0);
    return true;
  } catch (xException const&) {
    return false;
  }
}

}  // namespace tqr::fuzz
