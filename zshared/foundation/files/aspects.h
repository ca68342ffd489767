// Aspects: behaviour layers that other subsystems attach to an object (the
// storage engine's page cache on a file). A host has a fixed number of
// places; an aspect lives in the place whose index is its ID. Message 1
// tells a file's aspects that the file is about to close.
#pragma once

#include <cstdint>
#include <memory>

#include "zshared/foundation/interfaces/smart_ptr.h"
#include "zshared/foundation/interfaces/unknown.h"

namespace tqr {

class I_AspectHost;

class I_Aspect : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 100;

  virtual uint16_t get_ID() const = 0;
  virtual smart_ptr<I_AspectHost> get_Host() const = 0;
  virtual int OnMessage(int message, void* payload) = 0;
};

class I_AspectHost : public I_Unknown {
 public:
  static constexpr uint32_t kInterfaceId = 101;

  virtual uint16_t get_KnownAspectCount() const = 0;
  // Possibly empty; xAspectError ERR_ASPECT_BAD_ID for an index past the places.
  virtual smart_ptr<I_Aspect> get_Aspect(uint16_t index) const = 0;
  // xAspectError ERR_ASPECT_BAD_ID for an ID past the places, ERR_ASPECT_ALREADY_EXIST when taken.
  virtual void AddAspect(smart_ptr<I_Aspect> aspect) = 0;
  virtual void RemoveAspect(uint16_t index) = 0;
  // Every present aspect in index order; the results are ignored.
  virtual void SendMessageToAll(int message, void* payload) = 0;
};

// The places of a host; reference counting is the concrete class's.
class AspectHost_imp : public I_AspectHost {
 public:
  explicit AspectHost_imp(uint16_t capacity);
  ~AspectHost_imp() override;

  uint16_t get_KnownAspectCount() const override { return mCapacity; }
  smart_ptr<I_Aspect> get_Aspect(uint16_t index) const override;
  void AddAspect(smart_ptr<I_Aspect> aspect) override;
  void RemoveAspect(uint16_t index) override;
  void SendMessageToAll(int message, void* payload) override;

 protected:
  // Empties every place in index order.
  void ReleaseAspects();

 private:
  uint16_t mCapacity;
  std::unique_ptr<smart_ptr<I_Aspect>[]> mAspects;
};

}  // namespace tqr
