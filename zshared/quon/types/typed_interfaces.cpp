#include "zshared/quon/types/typed_interfaces.h"

namespace quon::internal {

Class_Generic instantiate_sequence(Type const& element_type) {
  return instantiate_interface(I_Sequence_Generic::getClass(), {element_type});
}

}  // namespace quon::internal
