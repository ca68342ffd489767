// What the record-file tests share: the in-memory volume that holds the file
// under test, and the storage helpers.
#pragma once

#include "support/storage_checks.h"
#include "support/swapped_volume.h"
