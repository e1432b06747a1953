// Memory for one section tree: its map nodes, keys and values are carved in
// order from growing blocks and given back all at once when the last section
// of the tree goes, instead of one allocation and one free a value.
#pragma once

#include <cstddef>

class SectionArena {
 public:
  SectionArena() = default;
  SectionArena(const SectionArena&) = delete;
  SectionArena& operator=(const SectionArena&) = delete;
  ~SectionArena();

  // Memory for bytes at the given alignment (a power of two up to 16);
  // throws std::bad_alloc when the system has none.
  void* Allocate(std::size_t bytes, std::size_t alignment);
  // The memory stays the arena's until it goes; in the sanitizer build it is
  // poisoned, so a use after its value is gone is reported.
  static void Release(void* p, std::size_t bytes);

 private:
  struct Block {
    Block* next;        // the block made before this one
    std::size_t size;   // bytes after the header
  };
  void* AllocateInNewBlock(std::size_t bytes, std::size_t alignment);

  Block* blocks_ = nullptr;   // the newest block first
  char* next_ = nullptr;      // the newest block's first free byte
  char* end_ = nullptr;       // the end of the newest block
  std::size_t blockSize_ = 0; // the size of the newest regular block
};
