// The kernel-side face of a link as far as the database's storage needs it.
// Links implement it beside their public face; the storage reaches it from
// the database's list of links. Flushing and closing a link or a key-value
// store go through its storage face (I_Storage).
#pragma once

namespace tqr {

class I_LinkEx {
 public:
  // A static link stays open through a soft close of its database.
  virtual bool get_IsStatic() const = 0;

 protected:
  ~I_LinkEx() = default;
};

}  // namespace tqr
