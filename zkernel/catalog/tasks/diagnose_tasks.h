// The parallel check of a database: one multi-threaded task for the
// database, which hands one child task per field of its tables to the task
// manager and then checks each table's own structures.
//
// Every thread of the check is marked as a diagnose thread while it runs, so
// its kernel calls do not take the engine lock; the column and index code
// serialise on the diagnose lock instead. A field whose check fails raises an
// internal error; the task framework records it in the monitors up the tree,
// and the database task submits nothing more once its field monitor holds an
// error, but still waits for the field tasks in flight.
#pragma once

#include <cstdint>

#include "zkernel/catalog/tasks/kernel_task.h"
#include "zshared/foundation/interfaces/smart_ptr.h"

namespace tqr {

class I_Database;
class I_Field;

class Task_Diagnose_Database final : public Task_MT {
 public:
  Task_Diagnose_Database(smart_ptr<I_Database> database, smart_ptr<ResourceMonitor> monitor);

  void Run() override;

  // How many field tasks are submitted between two waits for them: the
  // processor count, and no fewer than 2.
  static uint32_t FieldTasksPerWait(uint32_t processorCount);

 private:
  smart_ptr<I_Database> mDatabase;
};

class Task_Diagnose_Field final : public Task_MT {
 public:
  Task_Diagnose_Field(smart_ptr<I_Field> field, smart_ptr<ResourceMonitor> monitor);

  void Run() override;

 private:
  smart_ptr<I_Field> mField;
};

}  // namespace tqr
