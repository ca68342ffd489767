#include "zkernel/storage/cache/file_iterator_ram.h"

namespace tqr {

smart_ptr<I_FileIterator> FileIterator_RAM::Clone() const {
  smart_ptr<I_FileIterator> copy(new FileIterator_RAM(mFile));
  copy->put_Position(mPosition);
  return copy;
}

PageView FileIterator_RAM::LockPage(EZAccessType) {
  PageView view;
  if (auto* ram = dynamic_cast<File_RAM*>(mFile.get())) {
    uint8_t* page = ram->GetPageDataFromPos(mPosition);
    if (page) view.mData = reinterpret_cast<char*>(page) + mPosition % File_RAM::kPageSize;
  }
  return view;
}

}  // namespace tqr
