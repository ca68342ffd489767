// A logical file inside a volume, named by a 64-bit internal name, made of
// whole segments of the volume that its segment tree orders. The storage
// layers see it as an I_File; this face is what the volume, its segment map
// and the page cache need of it.
#pragma once

#include <cstdint>

#include "zkernel/storage/volumes/encryptor.h"
#include "zkernel/storage/volumes/file_record.h"
#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_Volume;
class RBTree_Node;

class I_File_Embedded : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 652;

  // Allocates the segments that bytes offset to offset + count need beyond
  // the logical length; the number of segments added.
  virtual uint32_t EnsureSegments(uint64_t offset, uint64_t count) = 0;
  // No reference added; null once the volume is gone.
  virtual I_Volume* get_Volume() const = 0;
  virtual bool get_NeedByteSwap() const = 0;
  virtual uint64_t get_InternalName() const = 0;
  // Renames; false when the file does not exist or the name is taken. A
  // write that fails throws.
  virtual bool put_InternalName(uint64_t name) = 0;
  // Read and written in place by the volume and its map.
  virtual FileRecord& get_Record() = 0;
  virtual int32_t get_RecordIndex() const = 0;
  virtual void put_RecordIndex(int32_t index) = 0;
  // The loaded root of the file's segment tree, owned by the file; null
  // until the map loads it.
  virtual RBTree_Node* get_RootNode() const = 0;
  // Attaches `node` when no root is attached and returns the attached one;
  // a node that comes second is freed, so concurrent loaders share the
  // first. Null frees the attached tree (under the segment lock exclusively).
  virtual RBTree_Node* put_RootNode(RBTree_Node* node) = 0;
  virtual bool get_PagesTagged() const = 0;
  virtual void put_PagesTagged(bool tagged) = 0;
  // The segment map's last answer: logical segment `key` lies in `segment`.
  virtual void get_SearchCache(uint32_t& key, uint32_t& segment) const = 0;
  virtual void put_SearchCache(uint32_t key, uint32_t segment) = 0;
  // The page cache reads this flag as "the file must be encrypted".
  virtual void put_UserFlag(bool flag) = 0;
  virtual bool get_UserFlag() const = 0;
  // Direction 0 encrypts, 1 decrypts; null otherwise.
  virtual smart_ptr<I_Encryptor> get_Encryptor(int32_t direction) const = 0;
  virtual void put_Encryptor(smart_ptr<I_Encryptor> encryptor, int32_t direction) = 0;
  // Rewrites every page of the file under its current cipher objects.
  virtual void ApplyEncryptors() = 0;
};

}  // namespace tqr
