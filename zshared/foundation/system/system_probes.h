// Probes of the machine that size the kernel's work: physical memory, free
// space of a folder's volume, the kind of storage device under a path, and
// measured write and read speeds. Every probe reports failure as 0 and leaves
// no file behind.
#pragma once

#include <cstdint>

namespace tqr {

enum EDiskSpeedClass : int32_t {
  DiskSpeed_None = 0,        // no path, a failed probe, or a speed of 0
  DiskSpeed_Slow = 1,        // measured: up to 50 MiB/s
  DiskSpeed_Rotational = 2,  // a device with a seek penalty; measured: up to 400 MiB/s
  DiskSpeed_SolidState = 3,  // a device without seek penalty; measured: up to 2,000 MiB/s
  DiskSpeed_NVMe = 4         // a device on the NVMe bus; measured: faster
};

// Physical memory in bytes, read once.
uint64_t getTotalSystemMemory();

// Bytes the current user may still write on the folder's volume.
uint64_t GetAvailableWriteSpace(const char* folder);

// Device class of the volume that holds the path (0, 2, 3 or 4); cached per
// path text for the life of the process.
EDiskSpeedClass GetDiskSpeedClass(const char* path);

// Bytes per second writing (or writing, then reading back) a temporary file of
// `size` bytes in the folder of path.
uint64_t MeasureDiskWriteSpeed(const char* path, uint64_t size);
uint64_t MeasureDiskReadSpeed(const char* path, uint64_t size);

EDiskSpeedClass ClassifyDiskSpeed(uint64_t bytesPerSecond);

}  // namespace tqr
