// Vertex shader declarations: the stream, register and type tokens read into
// a layout of elements per stream, every value checked.
#include <cstring>

#include "shader_internal.h"

namespace kxp::d3d {

namespace {

// Turns a zero-ended token list into element offsets, stream sizes and preset constants.
// ParseDeclaration walks the tokens once, keeping a current stream, and DeclTypeSize moves that
// stream's running size on after each element. The size before the addition is the element's
// offset, so the order of tokens within a stream is its memory layout. A false result can leave
// the output partly filled, so it must be used only after true.
constexpr DWORD kTokenNop = 0, kTokenStream = 1, kTokenStreamData = 2, kTokenTessellator = 3, kTokenConst = 4,
                kTokenExt = 5, kTokenEnd = 7;
constexpr DWORD kLastDeclType = D3DVSDT_SHORT4;

}  // namespace

// Bytes one element takes in its stream. Zero marks an unknown type; ParseDeclaration rejects
// those before asking, since a zero size would put two elements at one offset.
UINT DeclTypeSize(DWORD type) {
  switch (type) {
    case D3DVSDT_FLOAT1: return 4;
    case D3DVSDT_FLOAT2: return 8;
    case D3DVSDT_FLOAT3: return 12;
    case D3DVSDT_FLOAT4: return 16;
    case D3DVSDT_D3DCOLOR: return 4;
    case D3DVSDT_UBYTE4: return 4;
    case D3DVSDT_SHORT2: return 4;
    case D3DVSDT_SHORT4: return 8;
    default: return 0;
  }
}

bool ParseDeclaration(const DWORD* tokens, VertexDeclaration* out) {
  if (!tokens || !out) return false;
  *out = VertexDeclaration{};
  int stream = -1;  // data before any stream token has nowhere to come from
  bool tessStream = false;
  uint32_t regsSeen = 0;
  // The bound counts DWORDs, including constant data, so a list without an end token cannot be
  // read past the limit.
  for (size_t i = 0; i < kMaxDeclarationTokens; ++i) {
    const DWORD t = tokens[i];
    const DWORD kind = (t & D3DVSD_TOKENTYPEMASK) >> D3DVSD_TOKENTYPESHIFT;
    switch (kind) {
      case kTokenNop:
        // Kind 0 is just the top three bits, so stray lower bits have to be refused here.
        if (t != 0) return false;
        break;
      case kTokenStream:
        if (t & D3DVSD_STREAMTESSMASK) {
          if (t != (DWORD)D3DVSD_STREAM_TESS()) return false;
          tessStream = true;  // tessellator data: accepted, no Part draws patches
          stream = -1;
          break;
        }
        if ((t & ~(D3DVSD_TOKENTYPEMASK | D3DVSD_STREAMNUMBERMASK)) != 0) return false;
        // The mask bounds the stream number before it is used as an index. Returning to an earlier
        // stream carries on from the size it had reached.
        stream = (int)(t & D3DVSD_STREAMNUMBERMASK);
        tessStream = false;
        break;
      case kTokenStreamData: {
        if (stream < 0) {
          // Data after the tessellator stream token is passed over without further checks, until a
          // normal stream token sets stream again.
          if (tessStream) break;
          return false;
        }
        if (t & D3DVSD_DATALOADTYPEMASK) {  // SKIP: count DWORDs of the stream unread
          const DWORD count = (t & D3DVSD_SKIPCOUNTMASK) >> D3DVSD_SKIPCOUNTSHIFT;
          if (t & ~(D3DVSD_TOKENTYPEMASK | D3DVSD_DATALOADTYPEMASK | D3DVSD_SKIPCOUNTMASK)) return false;
          // A skip moves later offsets on but does not mark the stream as used. FLOAT3, skip 2,
          // FLOAT2 puts the elements at 0 and 20 and makes the stream 28 bytes.
          out->streamSize[stream] += count * 4;
          break;
        }
        const DWORD type = (t & D3DVSD_DATATYPEMASK) >> D3DVSD_DATATYPESHIFT;
        const DWORD reg = t & D3DVSD_VERTEXREGMASK;
        if (t & ~(D3DVSD_TOKENTYPEMASK | D3DVSD_DATATYPEMASK | D3DVSD_VERTEXREGMASK)) return false;
        // The register check must come before the shift below, which is undefined for a count of
        // 32 or more.
        if (type > kLastDeclType || reg >= (DWORD)kInputRegisters) return false;
        if (regsSeen & (1u << reg)) return false;  // one source per register
        regsSeen |= 1u << reg;
        out->elements.push_back({stream, out->streamSize[stream], type, (int)reg});
        out->streamSize[stream] += DeclTypeSize(type);
        out->streamsUsed |= 1u << stream;
        break;
      }
      case kTokenTessellator: {
        // Registers made by the tessellator: checked, otherwise inert.
        const DWORD reg = t & D3DVSD_VERTEXREGMASK;
        const DWORD in = (t & D3DVSD_VERTEXREGINMASK) >> D3DVSD_VERTEXREGINSHIFT;
        if (reg >= (DWORD)kInputRegisters || in >= (DWORD)kInputRegisters) return false;
        break;
      }
      case kTokenConst: {
        const DWORD count = (t & D3DVSD_CONSTCOUNTMASK) >> D3DVSD_CONSTCOUNTSHIFT;
        const DWORD addr = t & D3DVSD_CONSTADDRESSMASK;
        if (addr + count > (DWORD)kVertexConstants) return false;
        // Checked before the copy, so no constant is read beyond the token limit. Each constant
        // takes four DWORDs.
        if (i + 1 + count * 4 > kMaxDeclarationTokens) return false;
        for (DWORD k = 0; k < count; ++k) {
          std::array<float, 4> v;
          std::memcpy(v.data(), tokens + i + 1 + k * 4, sizeof(v));
          out->constants.push_back({addr + k, v});
        }
        // Steps over the raw floats, which could otherwise be taken for tokens. With i at 5 and
        // count 2, the data is tokens 6 to 13; i becomes 13 and the loop moves on to 14.
        i += count * 4;
        break;
      }
      case kTokenExt: {
        const DWORD count = (t & D3DVSD_EXTCOUNTMASK) >> D3DVSD_EXTCOUNTSHIFT;
        if (i + 1 + count > kMaxDeclarationTokens) return false;
        i += count;
        break;
      }
      case kTokenEnd:
        return t == D3DVSD_END();
      default:
        return false;
    }
  }
  return false;  // no end within the tokens a declaration may have
}

}  // namespace kxp::d3d
