// The face through which a schema object stores its definition in its
// database's schema and loads it back; the catalogue's schema-storage mix-in
// implements it.
#pragma once

#include <cstdint>

namespace tqr {

inline constexpr uint32_t kIID_I_SchemaStorable = 1952;

// The face a schema object answers for id 1952. It carries no count of its
// own: callers hold the object through its main face.
class I_SchemaStorable {
 public:
  static constexpr uint32_t kInterfaceId = kIID_I_SchemaStorable;

  virtual ~I_SchemaStorable() = default;
  // Stores the object's definition: tables pass (1, 0), links and most other
  // objects (0, 0), types and triggers (0, 1).
  virtual void SaveToSchema(int32_t first, int32_t second) = 0;
  virtual void LoadFromSchema() = 0;

 protected:
  I_SchemaStorable() = default;
  I_SchemaStorable(I_SchemaStorable const&) = default;
  I_SchemaStorable& operator=(I_SchemaStorable const&) = default;
};

}  // namespace tqr
