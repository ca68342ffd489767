// The storage stub's trace line names the link or key-value store whose
// files it serves.
#include "zkernel/catalog/key_values/i_key_value_ex.h"
#include "zkernel/faces/schema/i_link_ex.h"
#include "zserver/stubs/storage_stub.h"

namespace tqr {

String ZSRV_Gen_Storage::TraceName() const {
  if (auto* link = static_cast<I_Link*>(mKernel->QueryInterface(kIID_Link)))
    if (const I_LinkEx* face = LinkExOf(link)) return face->get_LinkName();
  if (auto* store = static_cast<I_KeyValueEx*>(mKernel->QueryInterface(kIID_KeyValueEx)))
    return store->get_Name();
  return String(u" ");
}

}  // namespace tqr
