#include "zkernel/storage/cache/make_file_iterator.h"

#include <strings.h>

#include "zkernel/storage/cache/file_iterator_cached.h"
#include "zkernel/storage/cache/file_iterator_not_cached.h"
#include "zkernel/storage/cache/file_iterator_ram.h"
#include "zshared/foundation/strings/file_signature.h"

namespace tqr {

smart_ptr<I_FileIterator> MakeNewFileIterator(uint32_t kind, smart_ptr<I_File> file) {
  if (!file) return nullptr;
  if (smart_ptr<File_Aspect_Cached> aspect = GetCachedAspect(file.get())) {
    switch (kind) {
      case 1:
        return new FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_No>(
            file, aspect);
      case 2:
        return new FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_N>(file,
                                                                                                      aspect);
      case 3:
        return new FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_No>(
            file, aspect);
      case 4:
        return new FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_N>(
            file, aspect);
      case 5:
        return new FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_No>(
            file, aspect);
      case 6:
        return new FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_N>(
            file, aspect);
      default:
        return nullptr;
    }
  }
  if (dynamic_cast<File_RAM*>(file.get())) return new FileIterator_RAM(file);
  return new FileIterator_NotCached(file);
}

uint32_t WriteEncodingSignature(I_FileIterator& iterator, char const* encoding) {
  auto is = [encoding](char const* a, char const* b = nullptr) {
    return strcasecmp(encoding, a) == 0 || (b && strcasecmp(encoding, b) == 0);
  };
  unsigned length = 0;
  unsigned char const* signature = nullptr;
  if (!encoding || !*encoding || is("UTF-16", "UTF16"))
    signature = Get_FileSignature_UTF_16(length);
  else if (is("UTF-32", "UTF32"))
    signature = Get_FileSignature_UTF_32(length);
  else if (is("UTF-8", "UTF8"))
    signature = Get_FileSignature_UTF_8(length);
  else if (is("UTF-7", "UTF7"))
    signature = Get_FileSignature_UTF_7(length);
  else if (is("SCSU"))
    signature = Get_FileSignature_UTF_SCCU(length);
  else if (is("BOCU-1"))
    signature = Get_FileSignature_UTF_BOCU_1(length);
  else if (is("UTF-EBCDIC"))
    signature = Get_FileSignature_UTF_EBCDIC(length);
  if (!signature) return 0;
  iterator.Write(signature, length);
  iterator.Flush();
  return length;
}

}  // namespace tqr
