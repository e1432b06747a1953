/*
 * Reads WAV files through the mmio calls as a game would: open with a buffer, descend into the
 * RIFF form, find chunks by name, then read with mmioRead or straight from the buffer. Each call
 * moves a shared file position, so the order of descending, ascending and seeking decides where
 * the next search starts. Broken files must end the search with an error code.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "temp_folder.h"
#include "wav_bytes.h"

namespace {

class MmioTest : public kxtest::TempFolderTest {
 protected:
  MmioTest() : TempFolderTest("kx_mmio_") {}

  // Opens bytes written to a file of the temporary folder.
  HMMIO Open(const std::vector<uint8_t>& bytes, LONG bufferSize = 0) {
    kxtest::WriteBytes(dir_ / "f.wav", bytes);
    MMIOINFO info{};
    // With MMIO_ALLOCBUF a size of 0 asks for the default buffer.
    info.cchBuffer = bufferSize;
    std::string name = (dir_ / "f.wav").string();
    return mmioOpenA(name.data(), &info, MMIO_READ | MMIO_ALLOCBUF);
  }
};

// A WAV file with a LIST chunk of odd size before "fmt ".
std::vector<uint8_t> ListFirst(const std::vector<uint8_t>& data) {
  // RIFF pads chunks to an even length, so after these three bytes the walk must step over one
  // more to land on "fmt ".
  return kxtest::WavBytes({}, data, {{"LIST", {1, 2, 3}}});
}

TEST_F(MmioTest, ChunksAreFoundInsideTheRiffFormAndReadThroughTheBuffer) {
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  // A buffer of 64 bytes is far smaller than the 1000 bytes of data, so reading them takes many
  // refills.
  HMMIO m = Open(ListFirst(data), 64);
  ASSERT_NE(m, nullptr);
  MMCKINFO riff{}, fmt{}, chunk{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioDescend(m, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  // The form's data begins after "RIFF" and its size, 4 bytes each, and so includes the "WAVE"
  // type.
  EXPECT_EQ(riff.dwDataOffset, 8u);
  fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
  ASSERT_EQ(mmioDescend(m, &fmt, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  WAVEFORMATEX f{};
  EXPECT_EQ(mmioRead(m, reinterpret_cast<char*>(&f), 16), 16);
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  ASSERT_EQ(mmioAscend(m, &fmt, 0), MMSYSERR_NOERROR);
  chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  ASSERT_EQ(mmioDescend(m, &chunk, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(chunk.cksize, 1000u);

  // Straight from the buffer: the bytes come in buffer-sized pieces, and at
  // the end of the file mmioAdvance succeeds reading nothing.
  std::vector<uint8_t> got;
  MMIOINFO info;
  ASSERT_EQ(mmioGetInfo(m, &info, 0), MMSYSERR_NOERROR);
  // The limit ends the loop even if mmioAdvance never reported the end of the file.
  while (got.size() < 10000) {
    if (info.pchNext == info.pchEndRead) {
      ASSERT_EQ(mmioAdvance(m, &info, MMIO_READ), MMSYSERR_NOERROR);
      if (info.pchNext == info.pchEndRead) break;
    }
    got.push_back(uint8_t(*info.pchNext++));
  }
  // The loop moved only its own copy of the position; this hands it back, so that the seek below
  // reports the end of the form.
  ASSERT_EQ(mmioSetInfo(m, &info, 0), MMSYSERR_NOERROR);
  ASSERT_GE(got.size(), 1000u);
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 1000), data);
  EXPECT_EQ(mmioSeek(m, 0, SEEK_CUR), LONG(riff.dwDataOffset + riff.cksize));
  chunk.ckid = mmioFOURCC('n', 'o', 'n', 'e');
  // 8 + 4 is 12, just past "WAVE", where the first chunk starts. From there the search covers
  // every chunk before giving up.
  EXPECT_EQ(mmioSeek(m, LONG(riff.dwDataOffset + 4), SEEK_SET), LONG(riff.dwDataOffset + 4));
  EXPECT_EQ(mmioDescend(m, &chunk, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  EXPECT_EQ(mmioClose(m, 0), MMSYSERR_NOERROR);
}

TEST_F(MmioTest, BrokenFilesEndTheChunkWalkWithoutReadingPastThem) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> huge = kxtest::WavBytes({}, std::vector<uint8_t>(8));
  // Bytes 16 to 19 are the size of "fmt ", after the 12 bytes of RIFF header and the 4 of the
  // name. All four at 0xFF make 4294967295, which a signed or 32-bit sum would turn into a step
  // backwards.
  huge[16] = huge[17] = huge[18] = 0xFF;  // a "fmt " chunk of nearly 4 GB
  huge[19] = 0xFF;
  std::vector<uint8_t> truncated = kxtest::WavBytes({}, std::vector<uint8_t>(8));
  // The "fmt " data starts at byte 20 and is 16 bytes long, so a cut at 30 falls inside it and no
  // data chunk follows.
  truncated.resize(30);
  Case cases[] = {{"empty", {}}, {"nearly 4 GB chunk", huge}, {"truncated", truncated}};
  for (const Case& c : cases) {
    HMMIO m = Open(c.bytes);
    ASSERT_NE(m, nullptr) << c.what;
    MMCKINFO riff{}, chunk{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    // The empty file has no form to descend into, so only the read below checks it.
    if (mmioDescend(m, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
      chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
      EXPECT_EQ(mmioDescend(m, &chunk, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND) << c.what;
    }
    char byte;
    EXPECT_EQ(mmioRead(m, &byte, 1), 0) << c.what << ": the walk ends at the end of the file";
    mmioClose(m, 0);
  }
  MMIOINFO info{};
  char missing[] = "no such file.wav";
  EXPECT_EQ(mmioOpenA(missing, &info, MMIO_READ), nullptr);
  // mmioOpenA returns just null; the reason is left in the info structure.
  EXPECT_EQ(info.wErrorRet, UINT(MMIOERR_CANNOTOPEN));
}

}  // namespace
