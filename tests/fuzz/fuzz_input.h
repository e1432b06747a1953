// Shared by the fuzz targets and their seed makers: the input written as a
// file the readers can open, the engine started the way a reader expects it,
// and seed files written into a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kxfuzz {

using Bytes = std::vector<uint8_t>;

// Writes the input as `name` in the process's own temporary folder (made the
// current folder on the first call, removed at exit) and returns the name.
std::string InputFile(const uint8_t* data, size_t size, const char* name);

// Starts what every reader needs once per process: memory tracking, the file
// layer, and an error handler that lets the process go on after a fatal
// error (a reader's "fatal" answer to a broken file is not a finding).
void StartEngineOnce();

// The engine's device on no window (32 x 32, X8R8G8B8), installed in
// KX_Globals, made once per process; the process ends when it cannot be made.
void OpenDeviceOnce();

// Folds every byte of a buffer into a value the caller keeps, so each byte
// a reader hands back is read (and a short buffer shows under the sanitizers).
uint32_t Touch(const void* data, size_t size);

// Adds "-max_len=<bytes>" to libFuzzer's arguments unless they give one: for
// formats whose real files are larger than libFuzzer's 4 KB default. A
// target asks for it with KXFUZZ_MAX_LEN below.
void AddMaxLen(int* argc, char*** argv, size_t bytes);

// For seed makers (run inside their seed folder): writes one seed file.
void SaveSeed(const std::string& name, const Bytes& bytes);
// Reads back a file a writer made; empty when it cannot be read.
Bytes ReadWhole(const std::string& path);

}  // namespace kxfuzz

// A target whose inputs may be `bytes` long (libFuzzer reads this before its
// own arguments; "-max_len" on the command line still wins).
#define KXFUZZ_MAX_LEN(bytes)                                           \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {       \
    kxfuzz::AddMaxLen(argc, argv, (bytes));                            \
    return 0;                                                          \
  }

// Defined by a target's <name>_seeds.cpp: writes its seeds into the current
// folder, with the project's own writers wherever it has one.
void KxFuzzMakeSeeds();

#include "KX_Image.h"
#include "KX_ImageInternal.h"

namespace kxfuzz {

// Runs a 32-bit picture reader on the input saved as `name` and reads the
// whole picture it gives back (width x height x 4 bytes), then frees it.
void ReadPicture32(const uint8_t* data, size_t size, const char* name,
                   uint8_t* (*reader)(const char*, int32_t*, int32_t*));
// Runs a palettised decoder on the input saved as `name` through the file
// layer and reads the whole picture and palette back, then frees them.
void ReadPictureIndexed(const uint8_t* data, size_t size, const char* name,
                        bool (*reader)(KXLIB_File*, uint8_t*, KX_IndexedImage*));

// Opens the input saved as `name` as the file layer's library, reads every
// member it lists back whole through the file layer, and closes it.
void ReadLibrary(const uint8_t* data, size_t size, const char* name);

// For seed makers: a few small palettised pictures (odd and even widths, a
// single pixel) and one of a menu picture's size written by one of our writers as seed_<w>x<h>.<extension>.
void SaveIndexedSeeds(const char* extension, KX_IndexedWriter writer);

}  // namespace kxfuzz
