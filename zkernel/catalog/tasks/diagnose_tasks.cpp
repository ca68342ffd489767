#include "zkernel/catalog/tasks/diagnose_tasks.h"

#include <utility>

#include "zkernel/base/reporting/diagnose_report.h"
#include "zkernel/catalog/schema/encryptable.h"
#include "zkernel/catalog/tables/table.h"
#include "zkernel/catalog/tasks/task_manager.h"
#include "zkernel/faces/schema/i_table_ex.h"
#include "zshared/foundation/errors/error_codes.h"
#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/locks/engine_lock.h"
#include "zshared/foundation/logs/i_log_file.h"
#include "zshared/foundation/schema/i_database.h"
#include "zshared/foundation/schema/i_field.h"
#include "zshared/foundation/schema/i_table.h"
#include "zshared/foundation/threads/thread_init.h"

namespace tqr {
namespace {

// Marks the thread as a diagnose thread and puts the previous mark back.
class DiagnoseThreadMark {
 public:
  DiagnoseThreadMark() : mPrevious(gIsThisDiagnoseMTThread.Get()) { gIsThisDiagnoseMTThread.Set(true); }
  ~DiagnoseThreadMark() { gIsThisDiagnoseMTThread.Set(mPrevious); }
  DiagnoseThreadMark(DiagnoseThreadMark const&) = delete;
  DiagnoseThreadMark& operator=(DiagnoseThreadMark const&) = delete;

 private:
  bool mPrevious;
};

// The creator's client context for the run; the thread has none afterwards.
class ClientContextScope {
 public:
  explicit ClientContextScope(Task_MT const& task) { task.SetClientContext(); }
  ~ClientContextScope() { ClearCurrentClientContext(); }
  ClientContextScope(ClientContextScope const&) = delete;
  ClientContextScope& operator=(ClientContextScope const&) = delete;
};

bool IsTemporary(I_Table& table) {
  auto* kernel = static_cast<I_TableEx*>(table.QueryInterface(I_TableEx::kInterfaceId));
  return kernel && kernel->get_IsTemporary();
}

// An encrypted table whose key the client has not given cannot be read.
bool IsLockedByKey(I_Table& table) {
  auto* encryptable = static_cast<I_Encryptable*>(table.QueryInterface(I_Encryptable::kInterfaceId));
  auto* keyed = static_cast<I_EncryptableEx*>(table.QueryInterface(I_EncryptableEx::kInterfaceId));
  return encryptable && keyed && encryptable->get_IsEncrypted() && !keyed->get_IsKeyValid();
}

[[noreturn]] void CheckFailed(char const* source, char const* function, unsigned line) {
  ThrowInternalError(ERR_INTERNAL_ERROR, source, function, line);
}

// The table's record counts, links and indexes, in that order. A table of
// another engine has none of these structures to check.
void CheckTableStructures(I_Table& table) {
  auto* native = dynamic_cast<Table*>(&table);
  if (!native) return;
  char const* const source = "TQR_Task_Diagnose_Database";
  char const* const function = "tqr::Task_Diagnose_Database::Run";
  if (!native->DiagnoseTableHeader()) CheckFailed(source, function, 118);
  if (!native->DiagnoseLinks()) CheckFailed(source, function, 122);
  if (!native->DiagnoseIndexes()) CheckFailed(source, function, 126);
}

}  // namespace

// ---- Task_Diagnose_Database

Task_Diagnose_Database::Task_Diagnose_Database(smart_ptr<I_Database> database,
                                               smart_ptr<ResourceMonitor> monitor)
    : Task_MT(String(u"Task_Diagnose_Database"), std::move(monitor)), mDatabase(std::move(database)) {}

uint32_t Task_Diagnose_Database::FieldTasksPerWait(uint32_t processorCount) {
  return processorCount < 2 ? 2 : processorCount;
}

void Task_Diagnose_Database::Run() {
  ClientContextScope context(*this);
  DiagnoseThreadMark mark;
  ArrayOfTables const* tables = mDatabase ? mDatabase->get_Tables() : nullptr;
  if (!tables || tables->get_Count() == 0) return;
  smart_ptr<I_TaskManager> manager = gTaskManager;
  if (!manager) TQR_THROW_INTERNAL(ERR_INTERNAL_ERROR, "the database check needs the task manager");

  smart_ptr<ResourceMonitor> fieldMonitor(new ResourceMonitor());
  uint32_t const perWait = FieldTasksPerWait(GetProcessorCount());
  auto noError = [&] { return fieldMonitor->get_ErrorCount() == 0; };
  // The field tasks in flight are waited for whichever way the run ends.
  struct WaitForFields {
    ResourceMonitor& monitor;
    ~WaitForFields() { monitor.Wait(); }
  } waitAtEnd{*fieldMonitor};

  for (uint32_t i = 1; i <= tables->get_Count() && noError(); ++i) {
    smart_ptr<I_Table> table = tables->get_ItemAt(i);
    if (!table || IsTemporary(*table) || IsLockedByKey(*table)) continue;
    uint16_t const fieldCount = table->get_FieldCount();
    for (uint32_t position = 1; position <= fieldCount && noError(); ++position) {
      if (smart_ptr<I_Field> field = table->get_Field(static_cast<uint16_t>(position))) {
        // put_Parent takes the child's task mutex and then this task's child
        // mutex; holding the child mutex around it would take them the other
        // way round from a child that finishes.
        smart_ptr<I_Task_MT> child(new Task_Diagnose_Field(field, fieldMonitor));
        child->put_Parent(smart_ptr<I_Task_MT>(this));
        manager->AddTask(std::move(child));
      }
      if (position % perWait == 0) fieldMonitor->Wait();
    }
    fieldMonitor->Wait();
    String title(u"Table: ");
    title += table->get_Name();
    DiagnoseReport section(nullptr, kVerbose_Normal, 2, title);
    CheckTableStructures(*table);
    section.mResult = 1;
  }
}

// ---- Task_Diagnose_Field

Task_Diagnose_Field::Task_Diagnose_Field(smart_ptr<I_Field> field, smart_ptr<ResourceMonitor> monitor)
    : Task_MT(String(u"Task_Diagnose_Field"), std::move(monitor)), mField(std::move(field)) {}

void Task_Diagnose_Field::Run() {
  ClientContextScope context(*this);
  DiagnoseThreadMark mark;
  if (mField && !mField->Diagnose(static_cast<I_OStream*>(nullptr), kVerbose_Normal))
    CheckFailed("TQR_Task_Diagnose_Field", "tqr::Task_Diagnose_Field::Run", 45);
}

}  // namespace tqr
