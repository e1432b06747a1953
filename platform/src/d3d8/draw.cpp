// Drawing: the fixed-function state becomes a small key, each key gets one
// generated OpenGL program (cached), and the vertices are handed to OpenGL.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "d3d8_internal.h"

namespace kxp::d3d {

namespace {

// Direct3D passes float states as the bits of a DWORD: 0x3F800000 is 1.0. Copying the bytes keeps
// the bits, where a cast would convert the number.
float D2F(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

// Byte offsets of the parts of one fixed-function vertex; -1 means the part is absent. The
// position has no offset field because it comes first.
struct FvfLayout {
  bool rhw = false;
  UINT posFloats = 3;
  int offNormal = -1, offPsize = -1, offDiffuse = -1, offSpecular = -1;
  int offTex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int texComps[8] = {};
  UINT ntex = 0;
  UINT size = 0;
};

// Walks the format in the order Direct3D lays a vertex out, adding up sizes; the tests below must
// stay in that order. XYZ with normal, diffuse and one 2D coordinate gives normal at 12, diffuse
// at 24, texture at 28 and a size of 36. A format of 0 gives an empty layout of size 0, which
// callers use when a vertex shader is set.
FvfLayout Layout(DWORD fvf) {
  FvfLayout l;
  UINT off = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZRHW:
      l.rhw = true;
      l.posFloats = 4;
      off = 16;
      break;
    case D3DFVF_XYZ:
      off = 12;
      break;
    // Blend weights follow the three position floats, 4 bytes each, so the next part starts 4
    // bytes later per weight: 12 + 4 = 16 up to 12 + 20 = 32.
    case D3DFVF_XYZB1: off = 16; break;
    case D3DFVF_XYZB2: off = 20; break;
    case D3DFVF_XYZB3: off = 24; break;
    case D3DFVF_XYZB4: off = 28; break;
    case D3DFVF_XYZB5: off = 32; break;
    default:
      off = 0;
      break;
  }
  if (fvf & D3DFVF_NORMAL) l.offNormal = (int)off, off += 12;
  if (fvf & D3DFVF_PSIZE) l.offPsize = (int)off, off += 4;
  if (fvf & D3DFVF_DIFFUSE) l.offDiffuse = (int)off, off += 4;
  if (fvf & D3DFVF_SPECULAR) l.offSpecular = (int)off, off += 4;
  // The format's count field can hold more than eight, so it is capped to the size of the arrays.
  l.ntex = std::min<UINT>(8, (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  for (UINT i = 0; i < l.ntex; ++i) {
    // Two bits per coordinate set from bit 16 up. The codes are not the sizes: 0 means two floats,
    // 1 three, 2 four and 3 one, hence the mapping.
    DWORD code = (fvf >> (16 + 2 * i)) & 3;
    int comps = code == D3DFVF_TEXTUREFORMAT1 ? 1 : code == D3DFVF_TEXTUREFORMAT3 ? 3
                : code == D3DFVF_TEXTUREFORMAT4 ? 4 : 2;
    l.offTex[i] = (int)off;
    l.texComps[i] = comps;
    off += 4 * comps;
  }
  l.size = off;
  return l;
}

// Vertices, or indices, that a number of primitives takes: four triangles need 12 as a list but 6
// as a strip or fan. An unknown type gives 0.
UINT VertexCount(D3DPRIMITIVETYPE t, UINT prims) {
  switch (t) {
    case D3DPT_POINTLIST: return prims;
    case D3DPT_LINELIST: return prims * 2;
    case D3DPT_LINESTRIP: return prims + 1;
    case D3DPT_TRIANGLELIST: return prims * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return prims + 2;
    default: return 0;
  }
}

GLenum GLPrim(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    // Not reached from Draw, which refuses types outside the six above.
    default: return GL_TRIANGLES;
  }
}

// D3DCMP_ALWAYS and unknown values share the default, so a bad state lets fragments through
// instead of hiding them.
GLenum GLCompare(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// The names cross over: Direct3D's INCRSAT stops at the maximum, as plain GL_INCR does, while its
// INCR wraps round and needs GL_INCR_WRAP. The same holds for the DECR pair.
GLenum GLStencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// The two BOTH modes set source and destination together, so ApplyRaster handles them before it
// comes here.
GLenum GLBlend(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

// D3DTADDRESS_WRAP falls to the default together with unknown values.
GLint GLAddress(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// Inverse-transpose of the upper 3x3 (for normals), as 9 floats in the
// order OpenGL's column-major mat3 wants for "mat * n" = n * M^-1^T... rows.
void NormalMatrix(const D3DMATRIX& m, float out[9]) {
  float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  // Cofactors of the first row; with the row itself they give the determinant, and they return
  // below as the first column of the inverse.
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-20f) det = 1e-20f;
  float inv = 1.f / det;
  // inverse (row-major) of the 3x3
  float r[9] = {A * inv, -(b * i - c * h) * inv, (b * f - c * e) * inv,
                B * inv, (a * i - c * g) * inv,  -(a * f - c * d) * inv,
                C * inv, -(a * h - b * g) * inv, (a * e - b * d) * inv};
  // Row vector n' = n * (M^-1)^T. In GLSL "N * n" with N column-major from
  // these floats gives n' = sum_j column_j * n_j; we want n'_k = sum_j n_j *
  // (M^-1)^T[j][k] = sum_j n_j * r[k][j], so column j must hold r[.][j]^T...
  // i.e. column j, row k = r[k*3+j].
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k) out[j * 3 + k] = r[k * 3 + j];
}

}  // namespace

// Row-vector order: the result applies a first and then b. The product is built in t, so r may be
// the same matrix as a or b.
void Mul(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& r) {
  D3DMATRIX t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      t.m[i][j] = s;
    }
  r = t;
}

// Unpacks ARGB into red, green, blue, alpha order: 0x80FF0000 becomes 1, 0, 0 and 128/255, about
// 0.502.
void ColourFloats(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xff) / 255.f;
  out[1] = ((c >> 8) & 0xff) / 255.f;
  out[2] = (c & 0xff) / 255.f;
  out[3] = (c >> 24) / 255.f;
}

// --- key ---

// Key words: 0 vertex layout, 1 texture-coordinate sizes, 2 lighting, 3 light
// types, 4 fog/shading/alpha test/clip planes, then three words per stage.
// Each part is made again only when a state it reads has changed.
void Device::UpdateKey(DWORD fvf) {
  // Another vertex format, or the general dirty flag, rebuilds all parts. With nothing marked the
  // old words stand, so code that changes a state read below has to mark its part or set
  // keyDirty_.
  if (keyDirty_ || fvf != keyFvf_) keyParts_ = kKeyAll;
  keyDirty_ = false;
  keyFvf_ = fvf;
  if (!keyParts_) return;
  auto& key = keyWords_;
  // A vertex shader, not a vertex format, says what comes in; a pixel shader
  // reads every stage's texture and coordinates, whatever the stage operations say.
  const bool vs = CurrentVertexShader() != nullptr, ps = CurrentPixelShader() != nullptr;
  // Written whenever any part is rebuilt. With a vertex shader active, fvf holds the shader's
  // handle, so it identifies the shader here.
  key[kKeyShaderFlags] = (vs ? kKeyVertexShaderBit : 0u) | (ps ? kKeyPixelShaderBit : 0u);
  key[kKeyVertexShader] = vs ? fvf : 0u;
  key[kKeyPixelShader] = ps ? pixelShader_ : 0u;
  // With a vertex shader the layout is empty, so the first two words become zero and do not split
  // one shader into several programs.
  const FvfLayout l = Layout(vs ? 0 : fvf);
  if (keyParts_ & kKeyLayout) {
    // The format with normal, diffuse and one 2D coordinate gives 2 + 4 + 16 = 22 here, and 1 (two
    // components less one) in the next word.
    key[0] = (l.rhw ? 1u : 0u) | (l.offNormal >= 0 ? 2u : 0u) | (l.offDiffuse >= 0 ? 4u : 0u) |
             (l.offSpecular >= 0 ? 8u : 0u) | (l.ntex << 4);
    key[1] = 0;
    for (UINT i = 0; i < l.ntex; ++i) key[1] |= (uint32_t)(l.texComps[i] - 1) << (2 * i);
  }
  if (keyParts_ & kKeyLighting) {
    key[2] = key[3] = 0;
    // Pre-transformed vertices and vertex shaders bypass lighting. Both words are then zero, so
    // light states make no extra programs for them.
    if (rs_[D3DRS_LIGHTING] && !l.rhw && !vs) {
      std::vector<const LightSlot*> act;
      ActiveLights(act);
      // The count and types of the active lights belong to the key because the program is
      // generated for them; their positions and colours are uniforms and can change freely.
      key[2] = 1u | (rs_[D3DRS_COLORVERTEX] ? 2u : 0u) | ((rs_[D3DRS_DIFFUSEMATERIALSOURCE] & 3) << 2) |
               ((rs_[D3DRS_AMBIENTMATERIALSOURCE] & 3) << 4) | ((rs_[D3DRS_SPECULARMATERIALSOURCE] & 3) << 6) |
               ((rs_[D3DRS_EMISSIVEMATERIALSOURCE] & 3) << 8) | (rs_[D3DRS_SPECULARENABLE] ? 1u << 10 : 0u) |
               (rs_[D3DRS_LOCALVIEWER] ? 1u << 11 : 0u) | (rs_[D3DRS_NORMALIZENORMALS] ? 1u << 12 : 0u) |
               ((uint32_t)act.size() << 13);
      // Two bits per light, in the order of ActiveLights. SendUniforms numbers the lights by the
      // same call, so both must see the same order.
      for (size_t i = 0; i < act.size(); ++i) key[3] |= (uint32_t)(act[i]->light.Type & 3) << (2 * i);
    }
  }
  if (keyParts_ & kKeyMisc) {
    uint32_t fog = 0;
    if (rs_[D3DRS_FOGENABLE]) {
      fog = 1u | ((rs_[D3DRS_FOGTABLEMODE] & 3) << 1) | ((rs_[D3DRS_FOGVERTEXMODE] & 3) << 3) |
            (rs_[D3DRS_RANGEFOGENABLE] ? 1u << 5 : 0u);
    }
    // The comparison function goes in only while the alpha test is on, so bits 7 to 10 are zero
    // for no test. Clip planes take bits 12 to 17 and are left out for pre-transformed vertices
    // and vertex shaders.
    key[4] = fog | (rs_[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? 1u << 6 : 0u) |
             (rs_[D3DRS_ALPHATESTENABLE] ? (rs_[D3DRS_ALPHAFUNC] & 15) << 7 : 0u) |
             (rs_[D3DRS_SPECULARENABLE] ? 1u << 11 : 0u) |
             (l.rhw || vs ? 0u : (rs_[D3DRS_CLIPPLANEENABLE] & 63) << 12);
  }
  if (keyParts_ & kKeyStages) {
    // Stages from the first disabled one on stay zero, so leftover settings in unused stages do
    // not lead to a new program. The fill stops before the shader words, which were already
    // written above.
    std::fill(key.begin() + 5, key.begin() + kKeyShaderFlags, 0u);
    // The modulate scales are uniforms (SendUniforms), not part of the key.
    auto keyOp = [](DWORD op) -> DWORD {
      // MODULATE, MODULATE2X and MODULATE4X thus share one program, and switching between them
      // costs a uniform instead of a build.
      return op == D3DTOP_MODULATE2X || op == D3DTOP_MODULATE4X ? (DWORD)D3DTOP_MODULATE : op;
    };
    for (int s = 0; s < 8; ++s) {
      const auto& t = tss_[s];
      // The first disabled, zero or out-of-range colour operation ends the chain, unless a pixel
      // shader is set.
      if (!ps && (t[D3DTSS_COLOROP] == D3DTOP_DISABLE || t[D3DTSS_COLOROP] == 0 || t[D3DTSS_COLOROP] > 26)) break;
      uint32_t kind = 0;
      if (BaseTexture* tex = textures_[s]) {
        // The sampler kind: 0 no texture, 1 plain, 2 cube, 3 depth. Depth is tested first, so a
        // depth format counts as 3 whatever the texture's type.
        if (IsDepthFormat(tex->format())) kind = 3;
        else if (tex->type() == D3DRTYPE_CUBETEXTURE) kind = 2;
        else kind = 1;
      }
      if (ps) {
        // Every stage counts as in use, so the fixed vertex half writes all coordinates.
        key[5 + s * 3] = D3DTOP_SELECTARG1 | (kind << 24);
      } else {
        // From the bottom: operation in 5 bits, arguments 1, 2 and 0 in 6 bits each, the
        // temporary-result flag at bit 23, and the sampler kind from bit 24.
        key[5 + s * 3] = (keyOp(t[D3DTSS_COLOROP]) & 31) | ((t[D3DTSS_COLORARG1] & 63) << 5) |
                         ((t[D3DTSS_COLORARG2] & 63) << 11) | ((t[D3DTSS_COLORARG0] & 63) << 17) |
                         ((t[D3DTSS_RESULTARG] & 15) == D3DTA_TEMP ? 1u << 23 : 0u) | (kind << 24);
        DWORD aop = t[D3DTSS_ALPHAOP];
        // A bad alpha operation is turned into DISABLE for alpha alone; the stage's colour
        // operation still runs.
        if (aop == 0 || aop > 26) aop = D3DTOP_DISABLE;
        key[6 + s * 3] = (keyOp(aop) & 31) | ((t[D3DTSS_ALPHAARG1] & 63) << 5) |
                         ((t[D3DTSS_ALPHAARG2] & 63) << 11) | ((t[D3DTSS_ALPHAARG0] & 63) << 17);
      }
      DWORD tci = t[D3DTSS_TEXCOORDINDEX];
      DWORD ttff = t[D3DTSS_TEXTURETRANSFORMFLAGS];
      // Bits 0 to 2 hold the coordinate set, 3 and 4 the generation mode, 5 to 7 the transform
      // count and 8 the projected flag. Index 0x20001 with flags COUNT2 and PROJECTED gives 1 + 16
      // + 64 + 256 = 337.
      key[7 + s * 3] = (tci & 7) | (((tci >> 16) & 3) << 3) | ((ttff & 7) << 5) |
                       ((ttff & D3DTTFF_PROJECTED) ? 1u << 8 : 0u);
    }
  }
  keyParts_ = 0;
}

size_t ProgramKeyHash::operator()(const ProgramKey& k) const {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the words
  // Takes a whole 32-bit word per step, not a byte, and the order of the words matters. Where
  // size_t has 32 bits, the upper half of the result is dropped.
  for (uint32_t w : k) h = (h ^ w) * 1099511628211ull;
  return (size_t)h;
}

// Looks in three places, cheapest first: the program of the last draw, the cache, and then a
// build. The cache owns the programs; program_ is a plain pointer into it, valid as long as the
// entry stays.
Program* Device::CurrentProgram(DWORD fvf) {
  UpdateKey(fvf);
  if (program_ && keyWords_ == programKey_) return program_;
  auto it = programs_.find(keyWords_);
  if (it != programs_.end()) {
    program_ = it->second.get();
    programKey_ = keyWords_;
    return program_;
  }
  const std::vector<uint32_t> key(keyWords_.begin(), keyWords_.end());
  // The vertex half: a shader's compiled program (kept with the shader) or
  // the fixed function's for this key; the fragment half likewise.
  VertexShaderObject* vso = CurrentVertexShader();
  PixelShaderObject* pso = CurrentPixelShader();
  const bool flat = rs_[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  GLuint v = 0;
  if (vso) {
    // Kept once per shading mode, as flat shading changes the generated text. The mode is also a
    // key bit, so programs for the two modes stay apart.
    unsigned int& kept = vso->glShader[flat ? 1 : 0];
    if (!kept) kept = CompileShader(GL_VERTEX_SHADER, BuildBodyVertexProgram(vso->body, flat));
    v = kept;
  } else {
    v = CompileShader(GL_VERTEX_SHADER, BuildVertexShader(key));
  }
  GLuint f = CompileShader(GL_FRAGMENT_SHADER, pso ? BuildPixelShaderProgram(pso->code, key) : BuildFragmentShader(key));
  auto prog = std::make_unique<Program>();
  GLuint id = glCreateProgram();
  if (v) glAttachShader(id, v);
  if (f) glAttachShader(id, f);
  if (vso) {
    // Locations must be bound before linking, as later calls have no effect on a linked program.
    // Here input register i sits at location i, which SetupDeclAttributes relies on.
    for (int i = 0; i < kInputRegisters; ++i) glBindAttribLocation(id, i, ("v" + std::to_string(i)).c_str());
  } else {
    // These numbers are a contract with SetupAttributes: 0 position, 2 normal, 4 diffuse, 5
    // specular, 6 to 13 texture coordinates.
    glBindAttribLocation(id, 0, "aPos");
    glBindAttribLocation(id, 2, "aNormal");
    glBindAttribLocation(id, 4, "aDiffuse");
    glBindAttribLocation(id, 5, "aSpecular");
    for (int i = 0; i < 8; ++i) glBindAttribLocation(id, 6 + i, ("aTex" + std::to_string(i)).c_str());
  }
  glLinkProgram(id);
  // A vertex shader's object is kept for further programs, so it is detached and lives on. The
  // generated halves belong to this program alone: deleting them while attached lets OpenGL free
  // them together with the program.
  if (v && vso) glDetachShader(id, v);
  if (v && !vso) glDeleteShader(v);
  if (f) glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  // The program is stored all the same, so a key that does not link prints its log once and is not
  // rebuilt at every draw.
  if (!ok) {
    char log[4096];
    glGetProgramInfoLog(id, sizeof(log), nullptr, log);
    std::fprintf(stderr, "Direct3D: generated program does not link:\n%s\n", log);
  }
  prog->id = id;
  // A uniform the generated text does not use has location -1, which is why the senders test for
  // it.
  auto loc = [&](const std::string& n) { return glGetUniformLocation(id, n.c_str()); };
  prog->uWVP = loc("uWVP");
  prog->uWV = loc("uWV");
  prog->uNormalMat = loc("uNormalMat");
  // The field uView holds the location of the uniform uWorld, and SendUniforms sends world_[0] to
  // it.
  prog->uView = loc("uWorld");
  prog->uRhw = loc("uRhw");
  prog->uDepthMap = loc("uDepthMap");
  for (int i = 0; i < 8; ++i) {
    std::string n = std::to_string(i);
    prog->uTexMat[i] = loc("uTexMat" + n);
    prog->uSampler[i] = loc("uSamp" + n);
    prog->uBumpMat[i] = loc("uBumpMat" + n);
    prog->uBumpLum[i] = loc("uBumpLum" + n);
    prog->uOpScale[i] = loc("uOpScale" + n);
    prog->uLightPos[i] = loc("uLightPos" + n);
    prog->uLightDir[i] = loc("uLightDir" + n);
    prog->uLightDiffuse[i] = loc("uLightDiffuse" + n);
    prog->uLightSpecular[i] = loc("uLightSpecular" + n);
    prog->uLightAmbient[i] = loc("uLightAmbient" + n);
    prog->uLightAtt[i] = loc("uLightAtt" + n);
    prog->uLightSpot[i] = loc("uLightSpot" + n);
  }
  for (int i = 0; i < 6; ++i) prog->uClipPlane[i] = loc("uClipPlane" + std::to_string(i));
  prog->uMatDiffuse = loc("uMatDiffuse");
  prog->uMatAmbient = loc("uMatAmbient");
  prog->uMatSpecular = loc("uMatSpecular");
  prog->uMatEmissive = loc("uMatEmissive");
  prog->uMatPower = loc("uMatPower");
  prog->uGlobalAmbient = loc("uGlobalAmbient");
  prog->uFog = loc("uFog");
  prog->uFogColor = loc("uFogColor");
  prog->uTFactor = loc("uTFactor");
  prog->uAlphaRef = loc("uAlphaRef");
  prog->uVertexConst = loc("c");
  prog->uPixelConst = loc("kxPC");
  // glUniform calls act on the current program, so this one must be in use before its samplers are
  // set. Sampler values stay with the program, and stage i reads unit i for good.
  glState_.UseProgram(id);
  for (int i = 0; i < 8; ++i)
    if (prog->uSampler[i] >= 0) glUniform1i(prog->uSampler[i], i);
  counters.programBuilds++;
  // Taken before the move below. Moving the unique_ptr hands over ownership but leaves the program
  // at the same address.
  program_ = prog.get();
  programKey_ = keyWords_;
  programs_.emplace(keyWords_, std::move(prog));
  return program_;
}

// --- OpenGL state ---

void Device::ApplyRaster() {
  // One flag covers all the state below, so whatever changes a render state, the viewport or the
  // depth surface read here must set it, or draws go on with the old values.
  if (!rasterDirty_) return;
  rasterDirty_ = false;
  GLState& gl = glState_;
  gl.Viewport((GLint)viewport_.X, (GLint)viewport_.Y, (GLsizei)viewport_.Width, (GLsizei)viewport_.Height);
  // The OpenGL viewport only maps coordinates, and wide points and lines can spill over its edge.
  // A scissor of the same rectangle cuts them off there.
  gl.Enable(GLState::kScissor, true);
  gl.Scissor((GLint)viewport_.X, (GLint)viewport_.Y, (GLsizei)viewport_.Width, (GLsizei)viewport_.Height);
  gl.DepthRange(viewport_.MinZ, viewport_.MaxZ);
  // Without a depth surface the test is off, whatever the render state says; stencil follows the
  // same rule.
  bool depth = depthStencil_ && rs_[D3DRS_ZENABLE] != D3DZB_FALSE;
  gl.Enable(GLState::kDepthTest, depth);
  if (depth) gl.DepthFunc(GLCompare(rs_[D3DRS_ZFUNC]));
  gl.DepthMask(rs_[D3DRS_ZWRITEENABLE] != 0);
  bool stencil = depthStencil_ && rs_[D3DRS_STENCILENABLE];
  gl.Enable(GLState::kStencilTest, stencil);
  if (stencil) {
    // Masked to the 8 bits of the stencil buffer.
    gl.StencilFunc(GLCompare(rs_[D3DRS_STENCILFUNC]), (GLint)(rs_[D3DRS_STENCILREF] & 0xff),
                   rs_[D3DRS_STENCILMASK]);
    gl.StencilOp(GLStencilOp(rs_[D3DRS_STENCILFAIL]), GLStencilOp(rs_[D3DRS_STENCILZFAIL]),
                 GLStencilOp(rs_[D3DRS_STENCILPASS]));
    gl.StencilMask(rs_[D3DRS_STENCILWRITEMASK]);
  }
  gl.Enable(GLState::kBlend, rs_[D3DRS_ALPHABLENDENABLE] != 0);
  if (rs_[D3DRS_ALPHABLENDENABLE]) {
    DWORD sb = rs_[D3DRS_SRCBLEND], db = rs_[D3DRS_DESTBLEND];
    // These source values fix both factors, so the destination state is ignored.
    if (sb == D3DBLEND_BOTHSRCALPHA) {
      gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else if (sb == D3DBLEND_BOTHINVSRCALPHA) {
      gl.BlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    } else {
      gl.BlendFunc(GLBlend(sb), GLBlend(db));
    }
    switch (rs_[D3DRS_BLENDOP]) {
      case D3DBLENDOP_SUBTRACT: gl.BlendEquation(GL_FUNC_SUBTRACT); break;
      case D3DBLENDOP_REVSUBTRACT: gl.BlendEquation(GL_FUNC_REVERSE_SUBTRACT); break;
      case D3DBLENDOP_MIN: gl.BlendEquation(GL_MIN); break;
      case D3DBLENDOP_MAX: gl.BlendEquation(GL_MAX); break;
      default: gl.BlendEquation(GL_FUNC_ADD); break;
    }
  }
  // Rows run as Direct3D's, so its clockwise is OpenGL's counter-clockwise.
  gl.FrontFace(GL_CCW);
  // With counter-clockwise as front, D3DCULL_CW drops the front faces and D3DCULL_CCW the back
  // ones.
  switch (rs_[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
      gl.Enable(GLState::kCullFace, true);
      gl.CullFace(GL_FRONT);
      break;
    case D3DCULL_CCW:
      gl.Enable(GLState::kCullFace, true);
      gl.CullFace(GL_BACK);
      break;
    default:
      gl.Enable(GLState::kCullFace, false);
      break;
  }
  switch (rs_[D3DRS_FILLMODE]) {
    case D3DFILL_POINT: gl.PolygonMode(GL_POINT); break;
    case D3DFILL_WIREFRAME: gl.PolygonMode(GL_LINE); break;
    default: gl.PolygonMode(GL_FILL); break;
  }
  DWORD cw = rs_[D3DRS_COLORWRITEENABLE];
  // Bits 1, 2, 4 and 8 are red, green, blue and alpha.
  gl.ColorMask((cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0, (cw & 8) != 0);
  gl.Enable(GLState::kPolygonOffsetFill, rs_[D3DRS_ZBIAS] != 0);
  // A higher Direct3D bias brings a surface nearer to the viewer and OpenGL's offset pushes it
  // away, hence the minus: a bias of 3 becomes -3 units. The zero factor leaves the slope out of
  // it.
  if (rs_[D3DRS_ZBIAS]) gl.PolygonOffset(0.f, -(float)rs_[D3DRS_ZBIAS]);
  gl.Enable(GLState::kDither, rs_[D3DRS_DITHERENABLE] != 0);
  float ps = D2F(rs_[D3DRS_POINTSIZE]);
  // Sizes of zero, below zero, 256 and over, or not a number fail the test and are drawn as 1.
  gl.PointSize(ps > 0.f && ps < 256.f ? ps : 1.f);
  for (int i = 0; i < 6; ++i)
    gl.Enable((GLState::Cap)(GLState::kClip0 + i), (rs_[D3DRS_CLIPPLANEENABLE] & (1u << i)) != 0);
}

void Device::ApplyTextures() {
  // The textures the stages sample: those of the stages before the first
  // disabled one.
  BaseTexture* used[8] = {};
  // With a pixel shader all eight stages are collected, and unset ones stay null and are skipped
  // below.
  const bool pixelShader = CurrentPixelShader() != nullptr;
  for (int s = 0; s < 8; ++s) {
    const DWORD op = tss_[s][D3DTSS_COLOROP];
    // A pixel shader reads any stage's texture, whatever the stage operations say.
    if (pixelShader) {
      used[s] = textures_[s];
      continue;
    }
    if (op == D3DTOP_DISABLE) break;
    if (op != 0) used[s] = textures_[s];
  }
  // Texels waiting to go up are sent first: an upload binds its texture on
  // the active unit, which must not undo a stage already bound.
  for (BaseTexture* tex : used)
    if (tex) tex->PrepareForDraw(currentPalette_, paletteVersion_);
  for (int s = 0; s < 8; ++s) {
    const auto& t = tss_[s];
    BaseTexture* tex = used[s];
    if (!tex) continue;
    GLenum target = tex->glBindTarget();
    // A unit samples one kind: the other kind's binding is let go.
    glState_.BindTexture((GLuint)s, target == GL_TEXTURE_2D ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, 0);
    glState_.BindTexture((GLuint)s, target, tex->glTexture());
    // A texture with a single level must not use a mipmap filter: OpenGL would treat it as
    // incomplete for want of the smaller levels.
    DWORD mip = tex->levels() > 1 ? t[D3DTSS_MIPFILTER] : (DWORD)D3DTEXF_NONE;
    std::array<DWORD, 6> want = {t[D3DTSS_MINFILTER], t[D3DTSS_MAGFILTER], mip,
                                 t[D3DTSS_ADDRESSU],  t[D3DTSS_ADDRESSV],  t[D3DTSS_MAXMIPLEVEL]};
    if (tex->samplerValid && tex->appliedSampler == want) continue;
    glState_.ActiveTexture((GLuint)s);  // the texture's parameters are set through its unit
    tex->samplerValid = true;
    tex->appliedSampler = want;
    // The filter values rise from none and point to linear and anisotropic, so anisotropic is
    // handled as linear here.
    bool minLinear = want[0] >= D3DTEXF_LINEAR, magLinear = want[1] >= D3DTEXF_LINEAR;
    GLint minF;
    // OpenGL packs two choices into one value: the filter within a level comes from MINFILTER and
    // the step between levels from MIPFILTER. Linear with a point mip filter is
    // GL_LINEAR_MIPMAP_NEAREST.
    if (mip == D3DTEXF_NONE) minF = minLinear ? GL_LINEAR : GL_NEAREST;
    else if (mip == D3DTEXF_POINT) minF = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else minF = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minF);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GLAddress(want[3]));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GLAddress(want[4]));
    glTexParameteri(target, GL_TEXTURE_WRAP_R, GLAddress(t[D3DTSS_ADDRESSW]));
    DWORD bc = t[D3DTSS_BORDERCOLOR];
    float border[4];
    ColourFloats(bc, border);
    glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, border);
    // D3DTSS_MAXMIPLEVEL names the largest level that may be used, which is OpenGL's base level.
    // With 4 levels, 2 starts at level 2 and 9 is cut to 3.
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, (GLint)std::min<DWORD>(want[5], tex->levels() - 1));
  }
}

// The program must already be in use. Versions are compared per program, so one that sat unused
// for a while catches up at its next draw.
void Device::SendUniforms(Program* p, DWORD fvf) {
  auto argb = [](GLint l, DWORD c) {
    if (l < 0) return;
    float f[4];
    ColourFloats(c, f);
    glUniform4f(l, f[0], f[1], f[2], f[3]);
  };
  // Each block of uniforms goes to a program only when its states changed
  // since the program last had it; a change of the coarse version (the
  // transforms as a whole) sends every block it covers.
  const bool transforms = p->sentTransform != transformVersion_;
  p->sentTransform = transformVersion_;
  if (transforms || p->sentWorld != worldVersion_) {
    p->sentWorld = worldVersion_;
    D3DMATRIX wv, wvp;
    // World, then view, then projection. Matrices are sent untransposed: Direct3D's rows land in
    // OpenGL's columns, so "matrix * vector" in the shader equals Direct3D's row vector times
    // matrix.
    Mul(world_[0], view_, wv);
    Mul(wv, proj_, wvp);
    if (p->uWVP >= 0) glUniformMatrix4fv(p->uWVP, 1, GL_FALSE, &wvp._11);
    if (p->uWV >= 0) glUniformMatrix4fv(p->uWV, 1, GL_FALSE, &wv._11);
    if (p->uView >= 0) glUniformMatrix4fv(p->uView, 1, GL_FALSE, &world_[0]._11);
    if (p->uNormalMat >= 0) {
      float n[9];
      // Normals are lit in view space, so the matrix comes from world times view, without the
      // projection.
      NormalMatrix(wv, n);
      glUniformMatrix3fv(p->uNormalMat, 1, GL_FALSE, n);
    }
  }
  if (transforms || p->sentTexMat != texMatVersion_) {
    p->sentTexMat = texMatVersion_;
    for (int i = 0; i < 8; ++i)
      if (p->uTexMat[i] >= 0) glUniformMatrix4fv(p->uTexMat[i], 1, GL_FALSE, &texMat_[i]._11);
  }
  if (transforms || p->sentViewport != viewportVersion_) {
    p->sentViewport = viewportVersion_;
    float vw = (float)viewport_.Width, vh = (float)viewport_.Height;
    // Pixel sizes in clip units, which span 2 across the viewport, and the viewport's corner, for
    // turning pre-transformed pixel positions into clip space.
    if (p->uRhw >= 0) glUniform4f(p->uRhw, 2.f / vw, 2.f / vh, (float)viewport_.X, (float)viewport_.Y);
    if (p->uDepthMap >= 0) {
      // x, y: pre-transformed z back through the viewport's depth range;
      // z, w: half-pixel offsets.
      float range = viewport_.MaxZ - viewport_.MinZ;
      // With MinZ 0.25 and MaxZ 0.75 the scale is 2 and the offset -0.5, so 0.25 maps to 0 and
      // 0.75 to 1. An empty range uses scale 1 instead of dividing by zero.
      float sc = range > 1e-6f ? 1.f / range : 1.f;
      float off = -viewport_.MinZ * sc;
      glUniform4f(p->uDepthMap, sc, off, 1.f / vw, 1.f / vh);
    }
  }
  auto col = [](GLint l, const D3DCOLORVALUE& c) {
    if (l >= 0) glUniform4f(l, c.r, c.g, c.b, c.a);
  };
  // A lighting change also sends the material, but a material change alone does not send the
  // lights again.
  const bool lighting = p->sentLighting != lightingVersion_;
  p->sentLighting = lightingVersion_;
  if (lighting || p->sentMaterial != materialVersion_) {
    p->sentMaterial = materialVersion_;
    col(p->uMatDiffuse, material_.Diffuse);
    col(p->uMatAmbient, material_.Ambient);
    col(p->uMatSpecular, material_.Specular);
    col(p->uMatEmissive, material_.Emissive);
    if (p->uMatPower >= 0) glUniform1f(p->uMatPower, material_.Power);
  }
  if (lighting) {
    argb(p->uGlobalAmbient, rs_[D3DRS_AMBIENT]);
    std::vector<const LightSlot*> act;
    // The uniform arrays have room for eight lights, so this list must not be longer.
    ActiveLights(act);
    for (size_t i = 0; i < act.size(); ++i) {
      const D3DLIGHT8& L = act[i]->light;
      const D3DMATRIX& v = view_;
      // Lights are given in world space and sent in view space. They are sent again only when
      // lightingVersion_ moves, so a change of the view has to move that version too.
      float px = L.Position.x * v._11 + L.Position.y * v._21 + L.Position.z * v._31 + v._41;
      float py = L.Position.x * v._12 + L.Position.y * v._22 + L.Position.z * v._32 + v._42;
      float pz = L.Position.x * v._13 + L.Position.y * v._23 + L.Position.z * v._33 + v._43;
      // The direction leaves out the fourth row: moving the camera does not turn a light.
      float dx = L.Direction.x * v._11 + L.Direction.y * v._21 + L.Direction.z * v._31;
      float dy = L.Direction.x * v._12 + L.Direction.y * v._22 + L.Direction.z * v._32;
      float dz = L.Direction.x * v._13 + L.Direction.y * v._23 + L.Direction.z * v._33;
      float len = std::sqrt(dx * dx + dy * dy + dz * dz);
      // A zero direction stays zero instead of being divided by zero.
      if (len > 0) dx /= len, dy /= len, dz /= len;
      if (p->uLightPos[i] >= 0) glUniform4f(p->uLightPos[i], px, py, pz, 1.f);
      if (p->uLightDir[i] >= 0) glUniform4f(p->uLightDir[i], dx, dy, dz, 0.f);
      col(p->uLightDiffuse[i], L.Diffuse);
      col(p->uLightSpecular[i], L.Specular);
      col(p->uLightAmbient[i], L.Ambient);
      if (p->uLightAtt[i] >= 0)
        glUniform4f(p->uLightAtt[i], L.Range, L.Attenuation0, L.Attenuation1, L.Attenuation2);
      // Theta and Phi are full cone angles, while the shader compares against the axis, so the
      // cosine of half the angle is sent: 60 degrees gives cos 30, about 0.866.
      if (p->uLightSpot[i] >= 0)
        glUniform4f(p->uLightSpot[i], std::cos(L.Theta * 0.5f), std::cos(L.Phi * 0.5f), L.Falloff, 0.f);
    }
  }
  const bool misc = p->sentMisc != miscVersion_;
  if (misc) {
    p->sentMisc = miscVersion_;
    float fs = D2F(rs_[D3DRS_FOGSTART]), fe = D2F(rs_[D3DRS_FOGEND]), fd = D2F(rs_[D3DRS_FOGDENSITY]);
    // The last value saves the shader a division: start 10 and end 60 give 0.02. Equal start and
    // end give 0, not infinity.
    if (p->uFog >= 0) glUniform4f(p->uFog, fs, fe, fd, (fe != fs) ? 1.f / (fe - fs) : 0.f);
    argb(p->uFogColor, rs_[D3DRS_FOGCOLOR]);
    argb(p->uTFactor, rs_[D3DRS_TEXTUREFACTOR]);
    if (p->uAlphaRef >= 0) glUniform1f(p->uAlphaRef, (rs_[D3DRS_ALPHAREF] & 0xff) / 255.f);
    for (int i = 0; i < 8; ++i) {
      const auto& t = tss_[i];
      if (p->uBumpMat[i] >= 0)
        glUniform4f(p->uBumpMat[i], D2F(t[D3DTSS_BUMPENVMAT00]), D2F(t[D3DTSS_BUMPENVMAT01]),
                    D2F(t[D3DTSS_BUMPENVMAT10]), D2F(t[D3DTSS_BUMPENVMAT11]));
      if (p->uBumpLum[i] >= 0)
        glUniform2f(p->uBumpLum[i], D2F(t[D3DTSS_BUMPENVLSCALE]), D2F(t[D3DTSS_BUMPENVLOFFSET]));
    }
  }
  if (p->sentOpScale != opScaleVersion_) {
    p->sentOpScale = opScaleVersion_;
    // The other half of keyOp in UpdateKey: the key folds these operations into MODULATE, and the
    // factor of 2 or 4 returns here, for colour and alpha apart.
    auto scale = [](DWORD op) { return op == D3DTOP_MODULATE4X ? 4.f : op == D3DTOP_MODULATE2X ? 2.f : 1.f; };
    for (int i = 0; i < 8; ++i)
      if (p->uOpScale[i] >= 0)
        glUniform2f(p->uOpScale[i], scale(tss_[i][D3DTSS_COLOROP]), scale(tss_[i][D3DTSS_ALPHAOP]));
  }
  if (misc || p->sentClip != clipVersion_) {
    p->sentClip = clipVersion_;
    for (int i = 0; i < 6; ++i)
      if (p->uClipPlane[i] >= 0) glUniform4fv(p->uClipPlane[i], 1, clipPlanes_[i]);
  }
  (void)fvf;
}

void Device::SetupAttributes(DWORD fvf, UINT stride, GLuint buffer) {
  // The arrays stay as set while the vertex format, the buffer and its
  // stride do (draws from an offset or a base vertex pass it to the draw).
  const AttributeSetup setup{fvf, stride, buffer, glState_.vertexEpoch()};
  if (setup == attributes_) return;
  attributes_ = setup;
  FvfLayout l = Layout(fvf);
  GLState& gl = glState_;
  auto array = [&](GLuint index, GLint size, GLenum type, bool normalized, int off) {
    gl.AttributePointer(index, {size, type, (GLboolean)(normalized ? GL_TRUE : GL_FALSE), (GLsizei)stride,
                                (uintptr_t)off, buffer});
  };
  // A pre-transformed position has a fourth float, rhw; other positions have three, and OpenGL
  // fills in w as 1.
  array(0, (GLint)(l.rhw ? 4 : 3), GL_FLOAT, false, 0);
  if (l.offNormal >= 0) array(2, 3, GL_FLOAT, false, l.offNormal);
  else gl.AttributeConstant(2, 0.f, 0.f, 0.f, 1.f);
  // A D3DCOLOR lies in memory as blue, green, red, alpha bytes. GL_BGRA as the size swaps them
  // into place, and it requires normalised unsigned bytes. Vertices without a diffuse colour count
  // as white.
  if (l.offDiffuse >= 0) array(4, GL_BGRA, GL_UNSIGNED_BYTE, true, l.offDiffuse);
  else gl.AttributeConstant(4, 1.f, 1.f, 1.f, 1.f);
  // Vertices without a specular colour add black.
  if (l.offSpecular >= 0) array(5, GL_BGRA, GL_UNSIGNED_BYTE, true, l.offSpecular);
  else gl.AttributeConstant(5, 0.f, 0.f, 0.f, 1.f);
  for (UINT i = 0; i < 8; ++i) {
    if (i < l.ntex) array(6 + i, l.texComps[i], GL_FLOAT, false, l.offTex[i]);
    else gl.AttributeConstant(6 + i, 0.f, 0.f, 0.f, 1.f);
  }
  // Locations only a shader's declaration feeds.
  for (GLuint i : {1u, 3u, 14u, 15u}) gl.AttributeConstant(i, 0.f, 0.f, 0.f, 1.f);
}

// The arrays for a vertex shader: each declaration element names a stream, an offset and a
// register, and buffers and strides are indexed by stream. Registers must be below
// kInputRegisters.
void Device::SetupDeclAttributes(const VertexDeclaration& decl, const GLuint* buffers, const UINT* strides) {
  attributes_ = AttributeSetup{};  // the next fixed-function draw sets its arrays again
  bool fed[kInputRegisters] = {};
  GLState& gl = glState_;
  for (const DeclElement& e : decl.elements) {
    const GLuint reg = (GLuint)e.reg;
    fed[reg] = true;
    GLState::Attribute a{0, GL_FLOAT, GL_FALSE, (GLsizei)strides[e.stream], e.offset, buffers[e.stream]};
    switch (e.type) {
      // D3DCOLOR alone is scaled to the range 0 to 1. Bytes and shorts reach the shader as whole
      // numbers, so a byte of 255 arrives as 255.0.
      case D3DVSDT_D3DCOLOR: a.size = GL_BGRA, a.type = GL_UNSIGNED_BYTE, a.normalized = GL_TRUE; break;
      case D3DVSDT_UBYTE4: a.size = 4, a.type = GL_UNSIGNED_BYTE; break;
      case D3DVSDT_SHORT2: a.size = 2, a.type = GL_SHORT; break;
      case D3DVSDT_SHORT4: a.size = 4, a.type = GL_SHORT; break;
      // The float types are numbered from 0, so FLOAT1 to FLOAT4 give 1 to 4 components.
      default: a.size = (GLint)(e.type + 1); break;
    }
    gl.AttributePointer(reg, a);
  }
  for (GLuint i = 0; i < (GLuint)kInputRegisters; ++i)
    if (!fed[i]) gl.AttributeConstant(i, 0.f, 0.f, 0.f, 1.f);
}

// All four public draw calls end here. A non-null upVerts means vertices from the caller's memory,
// and indexed then means upIndices; otherwise the bound streams and index buffer are used. The
// given vertex range matters just for indexed draws from memory.
HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT primCount, const uint8_t* upVerts, UINT upStride,
                     UINT startVertex, const void* upIndices, D3DFORMAT indexFormat, UINT startIndex, bool indexed,
                     UINT numVertices, UINT minIndex) {
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
  if (primCount == 0) return D3D_OK;
  // A lost device accepts the call and draws nothing, so the caller sees success and the counters
  // stay as they were.
  if (lost_) return D3D_OK;
  DWORD fvf = fvf_;
  VertexShaderObject* vs = CurrentVertexShader();
  // A deleted shader's handle has no position bits either: refused here.
  if (!vs && (fvf & D3DFVF_POSITION_MASK) == 0) return D3DERR_INVALIDCALL;
  // With a vertex shader fvf is a handle and must not be read as a format; the empty layout has
  // size 0.
  FvfLayout l = Layout(vs ? 0 : fvf);
  UINT count = VertexCount(type, primCount);
  if (vs && !upVerts) {
    // Every stream the declaration reads must be bound and hold every vertex
    // the draw reaches, or OpenGL would read outside the buffer.
    const VertexDeclaration& d = vs->declaration;
    if (indexed && !indices_) return D3DERR_INVALIDCALL;
    // The highest vertex the draw can reach: start 10 and count 6 give 15, so 16 whole strides
    // must fit in the buffer. LargestIndex() is asked without a range, so the limit does not
    // depend on startIndex.
    const size_t last = indexed ? (size_t)indices_->LargestIndex() + baseVertex_ : (size_t)startVertex + count - 1;
    for (int st = 0; st < kStreams; ++st) {
      if (!(d.streamsUsed & (1u << st))) continue;
      const VertexBuffer* vb = streams_[st];
      if (!vb || strides_[st] < d.streamSize[st]) return D3DERR_INVALIDCALL;
      if ((last + 1) * strides_[st] > vb->store.mem.size()) return D3DERR_INVALIDCALL;
    }
  }
  // Memory draws can feed stream 0 alone, so a declaration that reads any other stream is refused.
  if (vs && upVerts && ((vs->declaration.streamsUsed & ~1u) || upStride < vs->declaration.streamSize[0]))
    return D3DERR_INVALIDCALL;
  // The context comes first, since the calls after it talk to OpenGL. The program is put in use
  // before the uniforms are sent, because they go to the current program.
  MakeCurrent();
  BindTarget();
  ApplyRaster();
  Program* p = CurrentProgram(fvf);
  UseProgram(p);
  ApplyTextures();
  SendUniforms(p, fvf);
  SendShaderConstants(p);
  // The vertex array object records the attribute pointers and the index buffer binding, so it has
  // to be bound before either is set.
  glState_.BindVertexArray(vao_);

  if (upVerts) {
    UINT stride = upStride;
    // Passes for a vertex shader, whose layout size is 0 and whose stride was checked against the
    // declaration above. A fixed-function vertex must be at least as long as its format.
    if (stride < l.size) return D3DERR_INVALIDCALL;
    // Indices are not shifted down by minIndex, so the copy starts at vertex 0 and covers all up
    // to the end of the range: minimum 4 and 8 vertices copy 12.
    size_t vertsNeeded = indexed ? (size_t)minIndex + numVertices : count;
    size_t bytes = vertsNeeded * stride;
    glState_.BindBuffer(GL_ARRAY_BUFFER, upVbo_);
    // Appended at the next whole vertex, so the draw starts at a vertex
    // number; orphaning once a megabyte instead of every draw keeps the
    // driver from making and freeing storage for each small draw.
    constexpr size_t kUpStorage = 1 << 20;
    // Rounds up to a multiple of this draw's stride, as the last one may have differed: 100 bytes
    // used and stride 32 give 128, which is vertex 4.
    size_t offset = (upVboUsed_ + stride - 1) / stride * stride;
    if (offset + bytes > upVboSize_) {
      // A draw larger than a megabyte gets storage of its own size; the next time the buffer is
      // replaced, the size can fall back to a megabyte.
      upVboSize_ = std::max(kUpStorage, bytes);
      glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)upVboSize_, nullptr, GL_STREAM_DRAW);
      offset = 0;
    }
    // Unsynchronised: the range was never read by a draw, so the driver has
    // nothing to wait for or flush before it is written.
    if (void* to = glMapBufferRange(GL_ARRAY_BUFFER, (GLintptr)offset, (GLsizeiptr)bytes,
                                    GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT)) {
      std::memcpy(to, upVerts, bytes);
      glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
      // Taken when mapping fails, so the vertices still get there, if more slowly.
      glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)offset, (GLsizeiptr)bytes, upVerts);
    }
    upVboUsed_ = offset + bytes;
    const GLint firstVertex = (GLint)(offset / stride);
    counters.bufferUploads++;
    if (vs) {
      const GLuint buffers[kStreams] = {upVbo_};
      const UINT strides[kStreams] = {stride};
      SetupDeclAttributes(vs->declaration, buffers, strides);
    } else {
      SetupAttributes(fvf, stride, upVbo_);
    }
    if (indexed) {
      UINT isz = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
      glState_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, upIbo_);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)count * isz, upIndices, GL_STREAM_DRAW);
      // The index values still count from the caller's first vertex; firstVertex, added by OpenGL,
      // moves them to where this draw was placed in the shared buffer.
      glDrawElementsBaseVertex(GLPrim(type), (GLsizei)count, isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                               nullptr, firstVertex);
    } else {
      glDrawArrays(GLPrim(type), firstVertex, (GLsizei)count);
    }
  } else {
    VertexBuffer* vb = streams_[0];
    UINT stride = strides_[0];
    if (vs) {
      GLuint buffers[kStreams] = {};
      // For a shader draw vb is reused for the first stream the declaration reads, which serves
      // just the software-buffer record below.
      vb = nullptr;
      for (int st = 0; st < kStreams; ++st) {
        if (!(vs->declaration.streamsUsed & (1u << st))) continue;
        streams_[st]->store.Upload(this, GL_ARRAY_BUFFER);
        buffers[st] = streams_[st]->store.glBuffer;
        if (!vb) vb = streams_[st];
      }
      SetupDeclAttributes(vs->declaration, buffers, strides_);
    } else {
      // Fixed-function drawing reads its vertices from stream 0, which must be bound with a stride
      // that holds the whole format.
      if (!vb || stride < l.size) return D3DERR_INVALIDCALL;
      if (indexed) {
        if (!indices_) return D3DERR_INVALIDCALL;
        // As with indices from memory, a vertex past the bound buffer would be
        // read from outside it: refuse the draw.
        if ((size_t)indices_->LargestIndex() + baseVertex_ >= vb->store.mem.size() / stride)
          return D3DERR_INVALIDCALL;
      } else if ((size_t)(startVertex + count) * stride > vb->store.mem.size()) {
        return D3DERR_INVALIDCALL;
      }
      // The second stream's data (a second key shape) is brought up to date for
      // the programs that read it.
      if (streams_[1]) streams_[1]->store.Upload(this, GL_ARRAY_BUFFER);
      vb->store.Upload(this, GL_ARRAY_BUFFER);
      SetupAttributes(fvf, stride, vb->store.glBuffer);
    }
    lastDraw.softwareBuffers = (vb && (vb->usage() & D3DUSAGE_SOFTWAREPROCESSING) != 0) ||
                               (indexed && (indices_->usage() & D3DUSAGE_SOFTWAREPROCESSING) != 0);
    if (indexed) {
      UINT isz = indices_->format() == D3DFMT_INDEX32 ? 4 : 2;
      if ((size_t)(startIndex + count) * isz > indices_->store.mem.size()) return D3DERR_INVALIDCALL;
      indices_->store.Upload(this, GL_ELEMENT_ARRAY_BUFFER);
      // With an index buffer bound, the pointer argument is a byte offset into it: index 6 of
      // 16-bit indices is offset 12. baseVertex_ is added to each index.
      glDrawElementsBaseVertex(GLPrim(type), (GLsizei)count, isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>((uintptr_t)startIndex * isz), (GLint)baseVertex_);
    } else {
      glDrawArrays(GLPrim(type), (GLint)startVertex, (GLsizei)count);
    }
  }
  lastDraw.softwareProcessing = rs_[D3DRS_SOFTWAREVERTEXPROCESSING] != FALSE;
  // Memory draws use no application buffer, so the value from an earlier draw must not linger.
  if (upVerts) lastDraw.softwareBuffers = false;
  // Reached only by draws that were issued; refused, empty and lost-device calls return earlier.
  counters.drawCalls++;
  counters.primitives += primCount;
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE t, UINT start, UINT n) {
  return Draw(t, n, nullptr, 0, start, nullptr, D3DFMT_UNKNOWN, 0, false, 0, 0);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE t, UINT minIndex, UINT numVertices, UINT startIndex, UINT n) {
  // The vertex range is passed along, but for bound buffers Draw takes its limit from
  // LargestIndex() and baseVertex_ instead.
  return Draw(t, n, nullptr, 0, 0, nullptr, D3DFMT_UNKNOWN, startIndex, true, numVertices, minIndex);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE t, UINT n, const void* data, UINT stride) {
  if (!data || stride == 0) return D3DERR_INVALIDCALL;
  // Direct3D unbinds stream 0 after a draw from memory.
  if (streams_[0]) streams_[0]->Release(), streams_[0] = nullptr;
  return Draw(t, n, static_cast<const uint8_t*>(data), stride, 0, nullptr, D3DFMT_UNKNOWN, 0, false, 0, 0);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE t, UINT minIndex, UINT numVertices, UINT n,
                                       const void* indices, D3DFORMAT fmt, const void* data, UINT stride) {
  if (!data || !indices || stride == 0 || (fmt != D3DFMT_INDEX16 && fmt != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  // Indices pointing outside the given vertex range would read past the
  // caller's memory: refuse them.
  UINT count = VertexCount(t, n);
  for (UINT i = 0; i < count; ++i) {
    UINT ix = fmt == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(indices)[i]
                                   : (UINT) static_cast<const uint16_t*>(indices)[i];
    // Minimum 4 with 8 vertices accepts 4 to 11. This runs before the bindings are dropped, so a
    // call refused here leaves them in place.
    if (ix < minIndex || ix >= minIndex + numVertices) return D3DERR_INVALIDCALL;
  }
  if (streams_[0]) streams_[0]->Release(), streams_[0] = nullptr;
  // After an indexed draw from memory Direct3D leaves the index buffer unbound as well as stream
  // 0, so the device gives up both references.
  if (indices_) indices_->Release(), indices_ = nullptr;
  return Draw(t, n, static_cast<const uint8_t*>(data), stride, 0, indices, fmt, 0, true, numVertices, minIndex);
}

}  // namespace kxp::d3d
