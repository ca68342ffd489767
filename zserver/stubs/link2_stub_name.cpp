// The link2 stub's trace line names the link, as the link stub's does.
#include "zkernel/faces/schema/i_link_ex.h"
#include "zserver/stubs/link2_stub.h"

namespace tqr {

String ZSRV_Gen_Link2::TraceName() const {
  if (auto* link = static_cast<I_Link*>(mKernel->QueryInterface(kIID_Link)))
    if (const I_LinkEx* face = LinkExOf(link)) return face->get_LinkName();
  return String(u" ");
}

}  // namespace tqr
