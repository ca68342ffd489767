#include "zshared/foundation/files/aspects.h"

#include "zshared/foundation/errors/exception.h"

namespace tqr {

AspectHost_imp::AspectHost_imp(uint16_t capacity)
    : mCapacity(capacity), mAspects(std::make_unique<smart_ptr<I_Aspect>[]>(capacity)) {}

AspectHost_imp::~AspectHost_imp() {
  ReleaseAspects();
}

void AspectHost_imp::ReleaseAspects() {
  for (uint16_t i = 0; i < mCapacity; ++i) mAspects[i] = nullptr;
}

smart_ptr<I_Aspect> AspectHost_imp::get_Aspect(uint16_t index) const {
  if (index >= mCapacity) throw xAspectError(ERR_ASPECT_BAD_ID);
  return mAspects[index];
}

void AspectHost_imp::AddAspect(smart_ptr<I_Aspect> aspect) {
  uint16_t index = aspect->get_ID();
  if (index >= mCapacity) throw xAspectError(ERR_ASPECT_BAD_ID);
  if (mAspects[index]) throw xAspectError(ERR_ASPECT_ALREADY_EXIST);
  mAspects[index] = aspect;
}

void AspectHost_imp::RemoveAspect(uint16_t index) {
  if (index >= mCapacity) throw xAspectError(ERR_ASPECT_BAD_ID);
  mAspects[index] = nullptr;
}

void AspectHost_imp::SendMessageToAll(int message, void* payload) {
  for (uint16_t i = 0; i < mCapacity; ++i) {
    smart_ptr<I_Aspect> aspect = mAspects[i];
    if (aspect) aspect->OnMessage(message, payload);
  }
}

}  // namespace tqr
