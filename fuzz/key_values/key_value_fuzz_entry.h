// Fuzz entry of a key-value store's readers of its files, shared by the
// libFuzzer target and the test that runs it over hostile seeds. A store of
// a few pairs (one value long enough for a segment chain) is made in a
// volume in memory; then outside bytes overwrite one of its five files from
// an offset. Byte 0 picks the volume's byte order (bit 0) and the file
// (bits 1 to 3, taken modulo 5); bytes 1 and 2 the offset (little-endian,
// times 4); the remaining bytes are written there. The store is opened,
// walked, read pair by pair, diagnosed and searched by a regular
// expression. Returns 0 when all of it ended in data or in the kernel's
// own error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_inputs.h"
#include "zkernel/catalog/key_values/key_value_files.h"
#include "zkernel/catalog/key_values/key_value_on_index.h"
#include "zkernel/storage/volumes/volume_on_file.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_ram.h"
#include "zshared/values/factories/quick_values.h"
#include "zshared/values/registry/value_registry.h"

namespace tqr::fuzz {

class FuzzStore final : public UnknownJoined<KeyValue_OnIndex_imp, ForeignPlugin_imp> {
 public:
  explicit FuzzStore(VolumeOnFile* volume)
      : UnknownJoined(nullptr, 7, String(u"fuzz"), false), mVolume(volume) {}
  INTERFACE_ITEM const* GetInterfaceTable() const override { return KeyValueInterfaceTable(this); }

 protected:
  smart_ptr<I_File> MakePartFile(uint16_t part) override {
    return mVolume->CreateEmbeddedFile(KeyValueFileName(get_FileClass(), get_FileOwnerID(), get_ID(), part));
  }

 private:
  VolumeOnFile* mVolume;
};

inline int FuzzKeyValueFiles(uint8_t const* data, size_t size) {
  UseKernelStringsOnce();
  static bool const values = (internal::RegisterStandardValues(), true);
  (void)values;
  if (size < 3) return 0;
  bool const swapped = (data[0] & 1) != 0;
  auto const part = static_cast<uint16_t>(((data[0] >> 1) & 7) % 5);
  uint64_t const offset = 4 * (uint64_t{data[1]} | uint64_t{data[2]} << 8);
  size_t const count = std::min<size_t>(size - 3, 1 << 16);

  smart_ptr<VolumeOnFile> volume(new VolumeOnFile(1, smart_ptr<I_File>(new File_RAM())));
  volume->put_SegmentSize(4096);
  volume->put_SwappedByteOrder(swapped);
  volume->Create();
  smart_ptr<FuzzStore> store(new FuzzStore(volume.get()));
  try {
    store->Create();
    for (char16_t const* key : {u"alpha", u"beta", u"gamma"})
      store->Insert(String(key), smart_ptr<I_Value>(toValue_string(String(key))).get());
    store->Insert(String(u"long"),
                  smart_ptr<I_Value>(toValue_string(String(std::u16string(3000, u'l').c_str()))).get());
    store->Close();
    smart_ptr<I_File> file =
        volume->CreateEmbeddedFile(KeyValueFileName(kKeyValueFileClass_Database, 7, 7, part));
    file->Open();
    file->Write(data + 3, offset, static_cast<uint32_t>(count));
    file->Close();
  } catch (xException const&) {
    return 1;  // the store is made before any outside byte is read
  }
  try {
    store->Open();
  } catch (xException const&) {  // a damaged file may refuse to open with the kernel's own error
  }
  try {
    smart_ptr<I_KeyValueIterator> walk = store->MakeNewIterator();
    I_Value* key = nullptr;
    I_Value* value = nullptr;
    uint32_t steps = 0;
    for (bool more = walk->GetFirst(key, value); more && ++steps < 64; more = walk->GetNext(key, value)) {
    }
  } catch (xException const&) {  // so may the walk
  }
  for (char16_t const* key : {u"alpha", u"long", u"missing"}) {
    try {
      (void)store->Get(String(key));
    } catch (xException const&) {  // and a damaged pair
    }
  }
  try {
    (void)store->Diagnose(static_cast<I_OStream*>(nullptr), kVerbose_VeryHigh);
    (void)store->DeleteByRegEx(String(u"^a"));
  } catch (xException const&) {  // and the diagnose of a file that cannot be read at all
  }
  try {
    store->Close();
  } catch (xException const&) {  // closing what a damaged open left half made is refused, never crashed
  }
  return 0;
}

}  // namespace tqr::fuzz
