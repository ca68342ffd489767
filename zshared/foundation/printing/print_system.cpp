#include "zshared/foundation/printing/print_system.h"

#include <atomic>

namespace tqr {

namespace {

class NoPrintSystem final : public PrintSystem {
 public:
  bool GetDefaultPrinter(std::u16string&) override { return false; }
  bool EnumPrinters(std::vector<std::u16string>& names) override {
    names.clear();
    return true;
  }
  bool ReadSettings(const std::u16string&, DEVMODEW&) override { return false; }
  bool MergeSettings(const std::u16string&, DEVMODEW&) override { return false; }
};

NoPrintSystem gNone;
std::atomic<PrintSystem*> gInstalled{nullptr};

}  // namespace

PrintSystem& GetPrintSystem() {
  PrintSystem* p = gInstalled.load();
  return p ? *p : gNone;
}

PrintSystem* SetPrintSystem(PrintSystem* system) {
  return gInstalled.exchange(system);
}

}  // namespace tqr
