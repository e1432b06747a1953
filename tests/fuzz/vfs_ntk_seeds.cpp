// Seeds for the library target, written by our library writer in both
// record forms.
#include "KX_NTK.h"
#include "KX_NTKInternal.h"
#include "fuzz_input.h"

void KxFuzzMakeSeeds() {
  const kxfuzz::Bytes text = {'h', 'e', 'l', 'l', 'o'}, empty, block(300, 0x5A);
  const NTK_WriteMember members[] = {{"HELLO.TXT", text.data(), uint32_t(text.size())},
                                     {"EMPTY.DAT", empty.data(), 0},
                                     {"BLOCK.BIN", block.data(), uint32_t(block.size())}};
  NTK_WriteLibrary("long.lib", NTK_LONG_FORM, NTK_DEFAULT_SEED, members, 3);
  NTK_WriteLibrary("short.lib", 0, 0x1234, members, 3);
}
