// Inside the maths: the processor test and the choice of procedure set.
#pragma once

#include <cstdint>

// Feature bits of the processor test.
enum : uint32_t {
  KX_CPU_CPUID = 0x1,
  KX_CPU_STANDARD = 0x2,
  KX_CPU_EXTENDED = 0x4,
  KX_CPU_TSC = 0x10,
  KX_CPU_MMX = 0x20,
  KX_CPU_CMOV = 0x40,
  KX_CPU_3DNOW = 0x80,
  KX_CPU_3DNOW_EXT = 0x100,
  KX_CPU_MMX_EXT = 0x200,
  KX_CPU_SSE = 0x400,
  KX_CPU_K7 = 0x800,
  KX_CPU_MTRR = 0x1000,
};

// One processor identification query: fills eax, ebx, ecx, edx of the leaf
// and returns false when the processor has no identification instruction.
typedef bool (*KX_CpuidQuery)(uint32_t leaf, uint32_t regs[4]);

bool KX_HostCpuid(uint32_t leaf, uint32_t regs[4]);
uint32_t KX_ProcessorFeatures(KX_CpuidQuery query);

// Fills every procedure pointer with one set: the packed-float set when
// use3DNow is set, else the plain set.
void KX_SelectMathProcedures(bool use3DNow);
bool KX_Has3DNow(void);
