// The fuzz targets' shared aids: the per-process input folder, the engine's
// start, the byte toucher and the seed writer.
#include "fuzz_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <d3d8.h>

#include "KXLIB.h"
#include "KX_Globals.h"
#include "KX_Image.h"
#include "KX_ImageInternal.h"
#include "KX_Log.h"
#include "KX_Memory.h"

namespace kxfuzz {
namespace {

namespace fs = std::filesystem;

fs::path g_folder;  // this process's input folder, empty until the first input

// Steps out to the parent first, because the folder being deleted is the process's current one.
// Both calls take an error code instead of throwing, since an exception leaving an exit handler
// would terminate the process.
void RemoveFolder() {
  std::error_code ignored;
  fs::current_path(g_folder.parent_path(), ignored);
  fs::remove_all(g_folder, ignored);
}

int32_t KeepGoing(const char*, const char*) { return 0; }

// Room for a member name of any loader (the longest are the library's own).
constexpr size_t kMemberNameSize = 512;

}  // namespace

std::string InputFile(const uint8_t* data, size_t size, const char* name) {
  if (g_folder.empty()) {
    g_folder = fs::temp_directory_path() / ("kxfuzz_" + std::to_string(::getpid()));
    // A folder of the same name can remain from an earlier process that had this id, so it is
    // emptied before use.
    fs::remove_all(g_folder);
    fs::create_directories(g_folder);
    fs::current_path(g_folder);
    std::atexit(RemoveFolder);
  }
  // Truncating keeps the tail of a longer earlier input out of a shorter one. The stream closes on
  // return, so the bytes are on file before a reader opens the name, which is relative and
  // resolves only while the current folder stays this one.
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return name;
}

void StartEngineOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  KX_InitMemoryTracking();
  KX_RegisterErrorHandler(KeepGoing);
  KXLIB_Initialize();
}

void OpenDeviceOnce() {
  static bool opened = false;
  if (opened) return;
  opened = true;
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = pp.BackBufferHeight = 32;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  // CreateDevice returns zero on plain success, so any other result ends the process, as does a
  // null d3d, which is tested first.
  if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device))
    std::abort();
  KX_Globals.D3D = d3d;
  KX_Globals.Device = device;
  KX_Globals.ScreenFormat = D3DFMT_X8R8G8B8;
}

void AddMaxLen(int* argc, char*** argv, size_t bytes) {
  // An option already given leaves both arguments untouched. The 9 is the length of "-max_len=",
  // so any value after it matches.
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return;
  // The arguments live as long as the process: libFuzzer keeps pointers to them.
  static std::vector<char*> args;
  // The argument list points into this string's buffer, so the text must be complete before data()
  // is taken and must not change afterwards.
  static std::string flag;
  flag = "-max_len=" + std::to_string(bytes);
  args.assign(*argv, *argv + *argc);
  // The option goes right after the program name: {"prog", "corpus"} with a limit of 65536 becomes
  // {"prog", "-max_len=65536", "corpus", null}, and the count of 3 leaves out the closing null.
  args.insert(args.begin() + 1, flag.data());
  args.push_back(nullptr);
  *argc = int(args.size()) - 1;
  *argv = args.data();
}

// The sum depends on order as well as content: bytes 1, 2 give 33 and bytes 2, 1 give 63. It wraps
// as unsigned arithmetic, and a size of zero reads nothing.
uint32_t Touch(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum = sum * 31u + p[i];
  return sum;
}

void SaveSeed(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

volatile uint32_t g_sink;  // keeps the touched sums from being optimised away

void ReadPicture32(const uint8_t* data, size_t size, const char* name,
                   uint8_t* (*reader)(const char*, int32_t*, int32_t*)) {
  StartEngineOnce();
  const std::string file = InputFile(data, size, name);
  int32_t width = 0, height = 0;
  uint8_t* pixels = reader(file.c_str(), &width, &height);
  if (!pixels) return;
  if (width <= 0 || height <= 0) std::abort();  // a picture with no size is a fault
  // The sizes are widened before multiplying, as 40000 x 40000 x 4 would overflow 32 bits.
  g_sink = Touch(pixels, size_t(width) * size_t(height) * 4u);
  KX_free(pixels);
}

void ReadPictureIndexed(const uint8_t* data, size_t size, const char* name,
                        bool (*reader)(KXLIB_File*, uint8_t*, KX_IndexedImage*)) {
  StartEngineOnce();
  const std::string file = InputFile(data, size, name);
  KXLIB_File* in = KXLIB_fopen(file.c_str());
  if (!in) return;
  // Zeroed so that a reader which leaves entries unset does not cause a read of uninitialised
  // bytes below.
  uint8_t palette[768] = {};
  KX_IndexedImage image = {};
  // Pixels are freed only after success, so a reader that returns false must keep no buffer for
  // the caller. The file is closed either way.
  if (reader(in, palette, &image)) {
    if (image.Width <= 0 || image.Height <= 0 || !image.Pixels) std::abort();
    g_sink = Touch(image.Pixels, size_t(image.Width) * size_t(image.Height)) + Touch(palette, sizeof palette);
    KX_free(image.Pixels);
  }
  KXLIB_fclose(in);
}

void ReadLibrary(const uint8_t* data, size_t size, const char* name) {
  StartEngineOnce();
  const std::string file = InputFile(data, size, name);
  if (!KXLIB_OpenLibrary(file.c_str())) return;
  const int32_t count = KXLIB_GetNumFiles();
  for (int32_t i = 0; i < count; ++i) {
    char member[kMemberNameSize] = {};
    KXLIB_GetFileName(i, member);
    // Ends the string even when a name fills the whole buffer.
    member[sizeof member - 1] = 0;
    // The size is dropped; the call is made to run the lookup on a name taken from the input.
    KXLIB_GetFileSize(member);
    KXLIB_File* in = KXLIB_fopen(member);
    if (!in) continue;
    // A freshly opened member must start at position 0 with a size that is not negative, or the
    // cast below would turn it into a huge length.
    if (in->Size < 0 || in->Position != 0) std::abort();
    g_sink = Touch(in->Buffer, size_t(in->Size));
    KXLIB_fclose(in);
  }
  KXLIB_CloseLibrary();
}

void SaveIndexedSeeds(const char* extension, KX_IndexedWriter writer) {
  static const int32_t kSizes[][2] = {{5, 3}, {8, 2}, {1, 1}, {19, 4}, {96, 64}};
  Bytes palette(768);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i % 64);
  for (const auto& size : kSizes) {
    const int32_t width = size[0], height = size[1];
    // For 5 x 3 the first 7 of 15 pixels are 9 and the rest step by 7 from 49. For 1 x 1 the half
    // is 0, so the single pixel is 0.
    Bytes pixels(size_t(width) * size_t(height));
    // Runs and changes, so run-length writers make both kinds of packet.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i < pixels.size() / 2 ? 9 : i * 7);
    const std::string name = "seed_" + std::to_string(width) + "x" + std::to_string(height) + "." + extension;
    FILE* out = KX_CreateImageFile(name.c_str());
    if (!out) continue;
    writer(out, pixels.data(), width, width, height, palette.data());
    std::fclose(out);
  }
}

}  // namespace kxfuzz
