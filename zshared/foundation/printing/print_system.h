// The machine's printers as the printing code sees them: a small layer in
// place of the system's print spooler. Without an installed print system
// there are no printers, no default printer and no printer settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tqr {

// Printer settings: the fields the print options change, with the bit of
// dmFields that marks an explicit paper length or width.
struct DEVMODEW {
  uint32_t dmFields = 0;
  int16_t dmOrientation = 1;  // 1 portrait, 2 landscape
  int16_t dmPaperSize = 0;
  int16_t dmPaperLength = 0;  // tenths of a millimetre
  int16_t dmPaperWidth = 0;
  int16_t dmScale = 100;
  int16_t dmCopies = 1;
  int16_t dmDefaultSource = 0;
  int16_t dmPrintQuality = 0;
  int16_t dmColor = 1;   // 1 monochrome, 2 colour
  int16_t dmDuplex = 1;  // 1 simplex, 2 vertical, 3 horizontal
  int16_t dmCollate = 0;
};

inline constexpr uint32_t DM_PAPERLENGTH = 0x4;
inline constexpr uint32_t DM_PAPERWIDTH = 0x8;

class PrintSystem {
 public:
  virtual ~PrintSystem() = default;
  // False when there is no default printer.
  virtual bool GetDefaultPrinter(std::u16string& name) = 0;
  // Local printers and printer connections in the system's order; false on failure.
  virtual bool EnumPrinters(std::vector<std::u16string>& names) = 0;
  // The printer's current settings; false when the printer cannot be opened or read.
  virtual bool ReadSettings(const std::u16string& printer, DEVMODEW& settings) = 0;
  // Merges changed settings with the printer's and reads the result back; false on failure.
  virtual bool MergeSettings(const std::u16string& printer, DEVMODEW& settings) = 0;
};

// The installed print system (never null: a system without printers by default).
PrintSystem& GetPrintSystem();
// Installs a print system (null restores the default); returns the previous one.
PrintSystem* SetPrintSystem(PrintSystem* system);

}  // namespace tqr
