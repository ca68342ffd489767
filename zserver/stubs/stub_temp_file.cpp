#include "zserver/stubs/stub_temp_file.h"

#include "zshared/foundation/errors/exception.h"
#include "zshared/foundation/files/file_win.h"
#include "zshared/foundation/strings/string.h"

namespace tqr {

StubTempFile::StubTempFile() : mLocation(I_Disk_Location::GetTempFile(String(u"ZServer")).get()) {}

StubTempFile::~StubTempFile() {
  // A destructor may not throw: a file that cannot be removed stays behind
  // in the temporary folder, which is all that is lost.
  try {
    smart_ptr<FileWin> file(new FileWin());
    file->put_Location(mLocation);
    if (file->get_Exists()) file->ThrowOut();
  } catch (const xException&) {
  }
}

}  // namespace tqr
