// Runs each file-layer test in a fresh temporary folder with the allocator
// and the loaders started, and builds the archives the tests read: plain
// folders, libraries of the engine's own format and ZIP archives.
#pragma once

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "KXLIB.h"
#include "KXZIP.h"
#include "KX_Log.h"
#include "KX_Memory.h"
#include "KX_NTK.h"
#include "KX_NTKInternal.h"
#include "file_layer_fixture.h"

// Deterministic content of a given length.
inline Bytes Pattern(size_t n, uint32_t seed) {
  Bytes b(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& c : b) {
    x = x * 1664525u + 1013904223u;
    c = (uint8_t)(x >> 24);
  }
  return b;
}

inline void WriteBytes(const std::filesystem::path& p, const Bytes& b) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write((const char*)b.data(), (std::streamsize)b.size());
}

inline Bytes ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Member {
  std::string name;
  Bytes data;
};

// A ZIP archive; compress = false stores the members.
inline bool MakeZip(const std::string& path, const std::vector<Member>& members,
                    bool compress = true) {
  zipFile zf = zipOpen(path.c_str(), 0);
  if (!zf) return false;
  for (const auto& m : members) {
    zip_fileinfo info = {};
    if (zipOpenNewFileInZip(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            compress ? Z_DEFLATED : 0, compress ? Z_DEFAULT_COMPRESSION : 0) !=
        ZIP_OK)
      return false;
    if (!m.data.empty()) zipWriteInFileInZip(zf, m.data.data(), (unsigned)m.data.size());
    zipCloseFileInZip(zf);
  }
  return zipClose(zf, nullptr) == ZIP_OK;
}

inline Bytes EncodeNtk(const std::vector<Member>& members, int32_t form = NTK_LONG_FORM,
                       int32_t seed = NTK_DEFAULT_SEED) {
  std::vector<NTK_WriteMember> list;
  for (const auto& m : members) list.push_back({m.name.c_str(), m.data.data(), (uint32_t)m.data.size()});
  Bytes out;
  EXPECT_TRUE(NTK_EncodeLibrary(out, form, seed, list.data(), (int32_t)list.size()));
  return out;
}

// The whole file through the file layer; nullopt-like: ok false when it does not open.
inline std::pair<bool, Bytes> ReadThroughLayer(const char* name) {
  KXLIB_File* f = KXLIB_fopen(name);
  if (!f) return {false, {}};
  Bytes b(f->Buffer, f->Buffer + f->Size);
  KXLIB_fclose(f);
  return {true, b};
}

class VfsTest : public FileLayerTest {
 protected:
  VfsTest() : FileLayerTest("kx_vfs_") {}
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
};
