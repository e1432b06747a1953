// Seeds for the ZIP target, written by minizip (the library the loader reads
// them with): stored and deflated members, folders in names.
#include <minizip/zip.h>

#include "fuzz_input.h"

namespace {

void MakeZip(const char* name, int method) {
  zipFile zip = zipOpen(name, APPEND_STATUS_CREATE);
  if (!zip) return;
  const kxfuzz::Bytes text = {'h', 'e', 'l', 'l', 'o'}, block(3000, 0x5A);
  struct Member {
    const char* name;
    const kxfuzz::Bytes* data;
  } members[] = {{"Hello.txt", &text}, {"Gfx/Block.bin", &block}};
  for (const Member& m : members) {
    zip_fileinfo info = {};
    if (zipOpenNewFileInZip(zip, m.name, &info, nullptr, 0, nullptr, 0, nullptr, method,
                            method ? Z_DEFAULT_COMPRESSION : 0) != ZIP_OK)
      break;
    zipWriteInFileInZip(zip, m.data->data(), unsigned(m.data->size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

}  // namespace

void KxFuzzMakeSeeds() {
  MakeZip("stored.zip", 0);
  MakeZip("deflated.zip", Z_DEFLATED);
}
