// The fixed-function pipeline of Direct3D 8 written out as GLSL, one program
// per state key (see Device::BuildKey for the key's words).
#include <string>
#include <vector>

#include "d3d8_internal.h"
#include "shader_internal.h"

namespace kxp::d3d {

namespace {

// Turns a packed state key into GLSL source text by appending strings piece by piece. KeyView
// decodes the key's bit fields, and the three builders read the same key so that a vertex and a
// fragment program agree on their varyings and on flat shading. The vertex builder emits
// transform, lighting, fog factor and texture coordinates. The fragment builder runs the texture
// stages over a few GLSL locals, while the pixel shader builder splices a ready body in their
// place. Both fragment paths end in the same tail, which expects a local named outc and applies
// fog, alpha test and the final write.
std::string N(int i) { return std::to_string(i); }

// Holds a reference, not a copy, so the key must outlive the view. The accessors do no bounds
// checks. Words 0 to 4 hold vertex, light, fog and alpha-test state; from word 5 on, each stage
// takes three words for colour, alpha and coordinates.
struct KeyView {
  const std::vector<uint32_t>& k;
  bool rhw() const { return k[0] & 1; }
  bool hasNormal() const { return k[0] & 2; }
  bool hasDiffuse() const { return k[0] & 4; }
  bool hasSpecular() const { return k[0] & 8; }
  int ntex() const { return (int)((k[0] >> 4) & 15); }
  // Two bits per coordinate set store the count less one, giving 1 to 4. With k[1] = 0b0110, set 0
  // has 3 components and set 1 has 2.
  int texComps(int i) const { return (int)((k[1] >> (2 * i)) & 3) + 1; }
  bool lighting() const { return k[2] & 1; }
  bool colorVertex() const { return k[2] & 2; }
  int diffSrc() const { return (int)((k[2] >> 2) & 3); }
  int ambSrc() const { return (int)((k[2] >> 4) & 3); }
  int specSrc() const { return (int)((k[2] >> 6) & 3); }
  int emiSrc() const { return (int)((k[2] >> 8) & 3); }
  bool litSpecular() const { return k[2] & (1u << 10); }
  bool localViewer() const { return k[2] & (1u << 11); }
  bool normalize() const { return k[2] & (1u << 12); }
  int numLights() const { return (int)((k[2] >> 13) & 15); }
  // Two bits per light in a single word, which has room for the 15 lights that the four-bit count
  // can express.
  int lightType(int i) const { return (int)((k[3] >> (2 * i)) & 3); }
  bool fog() const { return k[4] & 1; }
  int tableMode() const { return (int)((k[4] >> 1) & 3); }
  int vertexMode() const { return (int)((k[4] >> 3) & 3); }
  bool rangeFog() const { return k[4] & (1u << 5); }
  bool flat() const { return k[4] & (1u << 6); }
  // Zero means no alpha test; other values are D3DCMP codes.
  int alphaFunc() const { return (int)((k[4] >> 7) & 15); }
  bool specularEnable() const { return k[4] & (1u << 11); }
  int clipPlanes() const { return (int)((k[4] >> 12) & 63); }
  // The first stage whose colour op bits are zero ends the chain, and later stages are ignored
  // even if set. D3DTOP_DISABLE is 1, so a stage storing that value still counts. Testing n < 8
  // first keeps the loop from reading past the eighth stage's words.
  int stages() const {
    int n = 0;
    while (n < 8 && (k[5 + n * 3] & 31) != 0) ++n;
    return n;
  }
  uint32_t colorOp(int s) const { return k[5 + s * 3] & 31; }
  // Arguments 1, 2 and 0 sit at bits 5, 11 and 17, six bits each: the source selector plus the
  // complement and alpha-replicate flags. Any value of which other than 1 or 2 reads argument 0.
  uint32_t colorArg(int s, int which) const {
    int shift = which == 1 ? 5 : which == 2 ? 11 : 17;
    return (k[5 + s * 3] >> shift) & 63;
  }
  bool resultTemp(int s) const { return k[5 + s * 3] & (1u << 23); }
  int texKind(int s) const { return (int)((k[5 + s * 3] >> 24) & 3); }
  uint32_t alphaOp(int s) const { return k[6 + s * 3] & 31; }
  uint32_t alphaArg(int s, int which) const {
    int shift = which == 1 ? 5 : which == 2 ? 11 : 17;
    return (k[6 + s * 3] >> shift) & 63;
  }
  int tcIndex(int s) const { return (int)(k[7 + s * 3] & 7); }
  int tcGen(int s) const { return (int)((k[7 + s * 3] >> 3) & 3); }
  int ttffCount(int s) const { return (int)((k[7 + s * 3] >> 5) & 7); }
  bool projected(int s) const { return k[7 + s * 3] & (1u << 8); }
  // A vertex shader feeds the stages: stage s reads its output set oT<index>.
  bool shaderVertices() const { return k[kKeyShaderFlags] & kKeyVertexShaderBit; }
};

// Fog factor from a distance, per Direct3D's three formulas.
std::string FogFormula(int mode, const std::string& d) {
  // The result is unclamped, 1 meaning no fog and 0 full fog, so callers clamp it. The text of d
  // is pasted beside operators, and twice for EXP2, so it must be a self-contained term such as a
  // function call. The linear case also catches D3DFOG_NONE, which callers rule out first. With
  // uFog.y = 100 and uFog.w = 1/80, a distance of 60 gives 0.5.
  switch (mode) {
    case D3DFOG_EXP:
      return "exp(-uFog.z * " + d + ")";
    case D3DFOG_EXP2:
      return "exp(-(uFog.z * " + d + ") * (uFog.z * " + d + "))";
    default:
      return "((uFog.y - " + d + ") * uFog.w)";
  }
}

}  // namespace

// Emits declarations first, then main in dependency order: position and eye-space values, lighting
// from those, the fog factor, and last the stage coordinates, which may be generated from eye and
// nrm.
std::string BuildVertexShader(const std::vector<uint32_t>& key) {
  KeyView k{key};
  std::string s = "#version 130\n";
  // Must come before main: the code below uses kxClip and uDepthMap without declaring them.
  s += SharedPositionCode();
  // GLSL 1.30 wants interpolation qualifiers to match across the two stages, so the fragment
  // builders derive this prefix from the same key bit.
  std::string q = k.flat() ? "flat " : "";
  s += "in vec4 aPos;\nin vec3 aNormal;\nin vec4 aDiffuse;\nin vec4 aSpecular;\n";
  for (int i = 0; i < 8; ++i) s += "in vec4 aTex" + N(i) + ";\n";
  s += "uniform mat4 uWVP;\nuniform mat4 uWV;\nuniform mat4 uWorld;\nuniform mat3 uNormalMat;\n";
  s += "uniform vec4 uRhw;\nuniform vec4 uFog;\n";
  for (int i = 0; i < 8; ++i) s += "uniform mat4 uTexMat" + N(i) + ";\n";
  for (int i = 0; i < 6; ++i) s += "uniform vec4 uClipPlane" + N(i) + ";\n";
  s += "uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive, uGlobalAmbient;\n";
  s += "uniform float uMatPower;\n";
  for (int i = 0; i < k.numLights(); ++i) {
    std::string n = N(i);
    s += "uniform vec4 uLightPos" + n + ", uLightDir" + n + ", uLightDiffuse" + n + ", uLightSpecular" + n +
         ", uLightAmbient" + n + ", uLightAtt" + n + ", uLightSpot" + n + ";\n";
  }
  s += q + "out vec4 vDiffuse;\n" + q + "out vec4 vSpecular;\n";
  int stages = k.stages();
  // All eight are declared whatever the stage count, matching the fragment side's inputs; only
  // those of active stages are written below.
  for (int i = 0; i < 8; ++i) s += "out vec4 vTex" + N(i) + ";\n";
  s += "out float vFog;\nout float vEyeDist;\n";
  s += "void main() {\n";
  // Without normals Direct3D lights with a zero normal: ambient and emissive only.
  s += "  vec4 eye = vec4(0.0, 0.0, 0.0, 1.0);\n  vec3 nrm = vec3(0.0);\n";
  if (k.rhw()) {
    // Pre-transformed: screen pixels back to Direct3D's clip space (depth
    // through the viewport's range undone), perspective-correct through
    // w = 1/rhw, then the same clip code as every other vertex program.
    s += "  float w = (aPos.w != 0.0) ? 1.0 / aPos.w : 1.0;\n";
    // Maps pixels to -1..1 with y flipped. For example, uRhw.x = 2/640 and uRhw.z = 0 put x = 320
    // at 0. Multiplying by w afterwards cancels the hardware's divide, so the position stays put
    // while varyings interpolate in perspective.
    s += "  vec4 ndc = vec4((aPos.x - uRhw.z) * uRhw.x - 1.0, 1.0 - (aPos.y - uRhw.w) * uRhw.y,\n"
         "                  aPos.z * uDepthMap.x + uDepthMap.y, 1.0);\n";
    s += "  gl_Position = kxClip(ndc * w);\n  vEyeDist = w;\n";
  } else {
    s += "  vec4 p = vec4(aPos.xyz, 1.0);\n  vec4 c = uWVP * p;\n";
    s += "  gl_Position = kxClip(c);\n";
    // Lighting, vertex fog and generated coordinates all read eye. In the pre-transformed branch
    // it keeps its default, the origin.
    s += "  eye = uWV * p;\n  vEyeDist = eye.z;\n";
    if (k.hasNormal()) {
      s += "  nrm = uNormalMat * aNormal;\n";
      if (k.normalize()) s += "  nrm = normalize(nrm);\n";
    }
    int cp = k.clipPlanes();
    // Planes are tested against the world-space position, which is computed only when some plane
    // is on. A mask of 5 writes distances 0 and 2.
    if (cp) {
      s += "  vec4 wp = uWorld * p;\n";
      for (int i = 0; i < 6; ++i)
        if (cp & (1 << i)) s += "  gl_ClipDistance[" + N(i) + "] = dot(wp, uClipPlane" + N(i) + ");\n";
    }
  }
  std::string vd = k.hasDiffuse() ? "aDiffuse" : "vec4(1.0)";
  std::string vsp = k.hasSpecular() ? "aSpecular" : "vec4(0.0)";
  if (k.lighting()) {
    // Picks the vertex colour or the material colour for one lighting term. A source naming a
    // colour the vertex lacks falls back to the material, as does every term when colour-vertex is
    // off.
    auto src = [&](int which, const std::string& mat) -> std::string {
      if (!k.colorVertex()) return mat;
      if (which == D3DMCS_COLOR1 && k.hasDiffuse()) return "aDiffuse";
      if (which == D3DMCS_COLOR2 && k.hasSpecular()) return "aSpecular";
      return mat;
    };
    s += "  vec4 mD = " + src(k.diffSrc(), "uMatDiffuse") + ";\n";
    s += "  vec4 mA = " + src(k.ambSrc(), "uMatAmbient") + ";\n";
    s += "  vec4 mS = " + src(k.specSrc(), "uMatSpecular") + ";\n";
    s += "  vec4 mE = " + src(k.emiSrc(), "uMatEmissive") + ";\n";
    s += "  vec3 amb = vec3(0.0), dif = vec3(0.0), spe = vec3(0.0);\n";
    // In eye space the camera is at the origin looking along +z. Without a local viewer, one
    // constant direction therefore serves every vertex.
    s += "  vec3 toEye = " + std::string(k.localViewer() ? "normalize(-eye.xyz)" : "vec3(0.0, 0.0, -1.0)") + ";\n";
    for (int i = 0; i < k.numLights(); ++i) {
      std::string n = N(i);
      int t = k.lightType(i);
      // Each light gets its own GLSL block, so names such as L, att and d can repeat without
      // clashing.
      s += "  {\n    vec3 L; float att = 1.0;\n";
      if (t == D3DLIGHT_DIRECTIONAL) {
        s += "    L = -uLightDir" + n + ".xyz;\n";
      } else {
        s += "    vec3 d = uLightPos" + n + ".xyz - eye.xyz;\n    float dist = length(d);\n";
        // A light exactly at the vertex has no direction; the fixed one avoids dividing by zero.
        s += "    L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);\n";
        s += "    vec4 a = uLightAtt" + n + ";\n";
        s += "    float den = a.y + a.z * dist + a.w * dist * dist;\n";
        // Beyond the range in a.x the light contributes nothing. Otherwise the factor is the
        // inverse of a quadratic in distance: a.y = 1, a.z = 0, a.w = 0.01 at distance 10 gives
        // 1/2. A denominator of zero or less yields 1.
        s += "    att = (dist > a.x) ? 0.0 : (den > 0.0 ? 1.0 / den : 1.0);\n";
        if (t == D3DLIGHT_SPOT) {
          s += "    vec4 sp = uLightSpot" + n + ";\n";
          s += "    float rho = dot(-L, uLightDir" + n + ".xyz);\n";
          // rho is the cosine of the angle off the light's axis, so larger means nearer the
          // centre. At or below sp.y the light is dark, above sp.x it is full, and between them it
          // falls off with exponent sp.z. With sp = (0.9, 0.7, 1), rho = 0.8 gives 0.5. The 1e-6
          // floor avoids a zero divisor when both cones coincide.
          s += "    float spot = rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 :\n"
               "        pow(clamp((rho - sp.y) / max(sp.x - sp.y, 1e-6), 0.0, 1.0), sp.z));\n";
          s += "    att *= spot;\n";
        }
      }
      // Ambient is attenuated but not scaled by the normal, so it also reaches surfaces facing
      // away from the light.
      s += "    amb += att * uLightAmbient" + n + ".rgb;\n";
      s += "    float ndl = max(dot(nrm, L), 0.0);\n";
      s += "    dif += att * ndl * uLightDiffuse" + n + ".rgb;\n";
      if (k.litSpecular()) {
        // The highlight is limited to surfaces facing the light. GLSL leaves pow(0, 0) undefined,
        // hence the separate case for a zero power.
        s += "    if (ndl > 0.0) {\n      vec3 H = normalize(toEye + L);\n";
        s += "      float nh = max(dot(nrm, H), 0.0);\n";
        s += "      spe += att * (uMatPower > 0.0 ? pow(nh, uMatPower) : 1.0) * uLightSpecular" + n + ".rgb;\n";
        s += "    }\n";
      }
      s += "  }\n";
    }
    // Alpha comes from the diffuse source alone; the lights do not affect it.
    s += "  vDiffuse = vec4(clamp(mE.rgb + mA.rgb * (uGlobalAmbient.rgb + amb) + mD.rgb * dif, 0.0, 1.0), "
         "clamp(mD.a, 0.0, 1.0));\n";
    // The vertex's own specular alpha is kept rather than the material's, since that channel can
    // carry a fog factor.
    s += "  vSpecular = vec4(clamp(mS.rgb * spe, 0.0, 1.0), " + vsp + ".a);\n";
  } else {
    s += "  vDiffuse = " + vd + ";\n  vSpecular = " + vsp + ";\n";
  }
  // Fog factor: from the vertex distance for vertex fog, else the
  // specular colour's alpha (the caller computed it).
  if (k.fog() && k.tableMode() == D3DFOG_NONE && k.vertexMode() != D3DFOG_NONE && !k.rhw()) {
    // Range fog uses the true distance, plain fog the depth: an eye position of (3, 0, 4) gives 5
    // or 4.
    std::string d = k.rangeFog() ? "length(eye.xyz)" : "abs(eye.z)";
    s += "  vFog = clamp(" + FogFormula(k.vertexMode(), d) + ", 0.0, 1.0);\n";
  } else {
    // With no specular colour the factor is 1, which leaves the pixel unfogged. Under table fog
    // the fragment tail works from vEyeDist instead and ignores this value.
    s += "  vFog = " + std::string(k.hasSpecular() ? "aSpecular.a" : "1.0") + ";\n";
  }
  for (int st = 0; st < stages; ++st) {
    std::string n = N(st);
    // Modes 1, 2 and 3 generate coordinates from the eye-space normal, position and reflection
    // vector; 0 reads a vertex coordinate set.
    int gen = k.tcGen(st);
    std::string in;
    int comps;
    if (gen == 1) {
      in = "vec4(nrm, 1.0)";
      comps = 3;
    } else if (gen == 2) {
      in = "vec4(eye.xyz, 1.0)";
      comps = 3;
    } else if (gen == 3) {
      in = "vec4(reflect(normalize(eye.xyz), nrm), 1.0)";
      comps = 3;
    } else {
      int idx = k.tcIndex(st);
      comps = idx < k.ntex() ? k.texComps(idx) : 2;
      std::string a = "aTex" + N(idx);
      // Missing components: a one right after the last given, zeros beyond.
      if (comps == 1) in = "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
      else if (comps == 2) in = "vec4(" + a + ".xy, 1.0, 0.0)";
      else if (comps == 3) in = "vec4(" + a + ".xyz, 1.0)";
      else in = a;
      // Overrides the choice above when the vertex does not supply the set. The one in third place
      // still picks up the third column of a texture matrix, as it does for two-component input.
      if (idx >= k.ntex()) in = "vec4(0.0, 0.0, 1.0, 0.0)";
    }
    // Pre-transformed vertices bypass the texture matrices, whatever the stage asks for.
    if (k.ttffCount(st) != 0 && !k.rhw())
      s += "  vTex" + n + " = uTexMat" + n + " * " + in + ";\n";
    else
      s += "  vTex" + n + " = " + in + ";\n";
    (void)comps;
  }
  s += "}\n";
  return s;
}

namespace {

// Yields an expression that is always a vec4, so Op can append .rgb or .a to it. An unknown
// selector reads the current colour.
std::string Arg(uint32_t a, bool alpha) {
  std::string v;
  switch (a & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "dif"; break;
    case D3DTA_CURRENT: v = "cur"; break;
    case D3DTA_TEXTURE: v = "tex"; break;
    case D3DTA_TFACTOR: v = "uTFactor"; break;
    case D3DTA_SPECULAR: v = "specular"; break;
    case D3DTA_TEMP: v = "tmp"; break;
    default: v = "cur"; break;
  }
  // Complement has to be applied before replication: with both flags on a texture, the result is 1
  // - tex.a in every channel.
  if (a & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
  if ((a & D3DTA_ALPHAREPLICATE) || alpha) v = "vec4(" + v + ".a)";
  return v;
}

// One operation on three arguments of the given swizzle (".rgb" or ".a").
// MODULATE stands for MODULATE2X and MODULATE4X too, scaled by the stage's
// uniform (1, 2 or 4), so changing between them keeps the program.
std::string Op(uint32_t op, const std::string& a1, const std::string& a2, const std::string& a0,
               const std::string& sw, const std::string& ones, const std::string& scale) {
  // Appends the swizzle to an argument. Formulas needing an argument's alpha in a colour op write
  // .a on the bare name instead.
  auto x = [&](const std::string& v) { return v + sw; };
  // The returned text is neither clamped nor parenthesised, so callers wrap it in clamp(). The
  // ones string must match the swizzle's width: vec3(1.0) for .rgb, 1.0 for .a.
  switch (op) {
    case D3DTOP_SELECTARG1: return x(a1);
    case D3DTOP_SELECTARG2: return x(a2);
    case D3DTOP_MODULATE: return scale + " * " + x(a1) + " * " + x(a2);
    case D3DTOP_MODULATE2X: return "2.0 * " + x(a1) + " * " + x(a2);
    case D3DTOP_MODULATE4X: return "4.0 * " + x(a1) + " * " + x(a2);
    case D3DTOP_ADD: return x(a1) + " + " + x(a2);
    case D3DTOP_ADDSIGNED: return x(a1) + " + " + x(a2) + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + x(a1) + " + " + x(a2) + " - 0.5)";
    case D3DTOP_SUBTRACT: return x(a1) + " - " + x(a2);
    // Inputs within 0..1 cannot overshoot: 0.5 and 0.5 give 0.75.
    case D3DTOP_ADDSMOOTH: return x(a1) + " + " + x(a2) + " - " + x(a1) + " * " + x(a2);
    // GLSL's mix returns its second operand at weight 1, so argument 2 goes first to make full
    // alpha select argument 1.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + x(a2) + ", " + x(a1) + ", dif.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + x(a2) + ", " + x(a1) + ", tex.a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + x(a2) + ", " + x(a1) + ", uTFactor.a)";
    // Argument 1 is taken as already multiplied by its alpha, so only argument 2 is weighted.
    case D3DTOP_BLENDTEXTUREALPHAPM: return x(a1) + " + " + x(a2) + " * (1.0 - tex.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + x(a2) + ", " + x(a1) + ", cur.a)";
    case D3DTOP_PREMODULATE: return x(a1);
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return x(a1) + " + " + a1 + ".a * " + x(a2);
    case D3DTOP_MODULATECOLOR_ADDALPHA: return x(a1) + " * " + x(a2) + " + " + a1 + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return x(a1) + " + (1.0 - " + a1 + ".a) * " + x(a2);
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "(" + ones + " - " + x(a1) + ") * " + x(a2) + " + " + a1 + ".a";
    case D3DTOP_DOTPRODUCT3:
      // Shifts both vectors from 0..1 to -0.5..0.5, and the factor 4 restores unit scale:
      // components of 1.0 and 1.0 contribute 4 * 0.25 = 1. Multiplying by ones spreads the scalar
      // over the channels.
      return ones + " * clamp(4.0 * dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5), 0.0, 1.0)";
    case D3DTOP_MULTIPLYADD: return x(a0) + " + " + x(a1) + " * " + x(a2);
    case D3DTOP_LERP: return "mix(" + x(a2) + ", " + x(a1) + ", " + x(a0) + ")";
    // Ops not listed, D3DTOP_DISABLE among them, pass the current value through.
    default: return x("cur");
  }
}

}  // namespace

// Declares what FragmentTail reads, so a builder calling that must emit this at global scope
// first.
std::string FragmentTailUniforms() {
  return "uniform vec4 uFogColor;\nuniform vec4 uFog;\nuniform float uAlphaRef;\n";
}

// Emits the end of main without its closing brace. The text before it must have declared outc and
// the inputs vFog and vEyeDist.
std::string FragmentTail(const std::vector<uint32_t>& key) {
  KeyView k{key};
  std::string s;
  if (k.fog()) {
    // Table fog is evaluated per pixel from the interpolated distance and takes precedence over
    // the vertex factor.
    if (k.tableMode() != D3DFOG_NONE) {
      s += "  float f = clamp(" + FogFormula(k.tableMode(), "abs(vEyeDist)") + ", 0.0, 1.0);\n";
    } else {
      s += "  float f = clamp(vFog, 0.0, 1.0);\n";
    }
    // Fog changes rgb only, so the alpha test that follows sees the stages' alpha untouched.
    s += "  outc.rgb = mix(uFogColor.rgb, outc.rgb, f);\n";
  }
  int af = k.alphaFunc();
  if (af) {
    const char* cmp = nullptr;
    switch (af) {
      case D3DCMP_NEVER: cmp = "false"; break;
      case D3DCMP_LESS: cmp = "a < r"; break;
      // Alpha is rounded to whole 255ths below, so a half step tells equal from neighbouring
      // values despite float error. With a reference of 128/255, 128 matches and 129 does not.
      case D3DCMP_EQUAL: cmp = "abs(a - r) < 0.5 / 255.0"; break;
      case D3DCMP_LESSEQUAL: cmp = "a <= r + 0.5 / 255.0"; break;
      case D3DCMP_GREATER: cmp = "a > r + 0.5 / 255.0"; break;
      case D3DCMP_NOTEQUAL: cmp = "abs(a - r) >= 0.5 / 255.0"; break;
      case D3DCMP_GREATEREQUAL: cmp = "a >= r - 0.5 / 255.0"; break;
      // D3DCMP_ALWAYS ends up here, and no test is emitted.
      default: cmp = nullptr; break;
    }
    if (cmp) {
      // Rounds alpha to the nearest of 256 levels before comparing: 0.5 becomes 128/255.
      s += "  { float a = floor(clamp(outc.a, 0.0, 1.0) * 255.0 + 0.5) / 255.0; float r = uAlphaRef;\n";
      s += "    if (!(" + std::string(cmp) + ")) discard; }\n";
    }
  }
  s += "  gl_FragColor = clamp(outc, 0.0, 1.0);\n";
  return s;
}

// Stages communicate through GLSL locals: cur and tmp hold results, tex the latest sample, and
// bump and lum the perturbation for the stage after. Each stage's text depends on those before it,
// so the order matters.
std::string BuildFragmentShader(const std::vector<uint32_t>& key) {
  KeyView k{key};
  std::string s = "#version 130\n";
  std::string q = k.flat() ? "flat " : "";
  s += q + "in vec4 vDiffuse;\n" + q + "in vec4 vSpecular;\n";
  int stages = k.stages();
  for (int i = 0; i < 8; ++i) s += "in vec4 vTex" + N(i) + ";\n";
  s += "in float vFog;\nin float vEyeDist;\n";
  s += "uniform vec4 uTFactor;\n";
  s += FragmentTailUniforms();
  for (int i = 0; i < stages; ++i) {
    std::string n = N(i);
    int kind = k.texKind(i);
    if (kind == 1) s += "uniform sampler2D uSamp" + n + ";\n";
    if (kind == 2) s += "uniform samplerCube uSamp" + n + ";\n";
    if (kind == 3) s += "uniform sampler2DShadow uSamp" + n + ";\n";
    s += "uniform vec4 uBumpMat" + n + ";\nuniform vec2 uBumpLum" + n + ";\nuniform vec2 uOpScale" + n + ";\n";
  }
  s += "void main() {\n";
  // Starting cur from diffuse makes the first stage's CURRENT argument read the vertex colour, and
  // with no stages at all that colour is the output.
  s += "  vec4 dif = vDiffuse;\n  vec4 specular = vSpecular;\n  vec4 cur = dif;\n  vec4 tmp = vec4(0.0);\n";
  s += "  vec4 tex = vec4(0.0, 0.0, 0.0, 1.0);\n  vec2 bump = vec2(0.0);\n  float lum = 1.0;\n";
  // These flags live in the generator, not the shader; they tell the next stage whether to use
  // bump and lum.
  bool prevBump = false, prevLum = false;
  for (int st = 0; st < stages; ++st) {
    std::string n = N(st);
    uint32_t cop = k.colorOp(st);
    s += "  // stage " + n + "\n";
    int kind = k.texKind(st);
    int cnt = k.ttffCount(st);
    // The divisor is the last transformed component, so at least two are needed. A count of 3
    // divides by component 2.
    bool proj = k.projected(st) && cnt >= 2;
    // The fixed-function vertex program has already resolved each stage's coordinate index into
    // its own output. With a vertex shader the outputs are unresolved sets, so the index is
    // applied here.
    std::string tc = "vTex" + (k.shaderVertices() ? N(k.tcIndex(st)) : n);
    if (kind == 0) {
      // A stage with no texture reads opaque white, so the default MODULATE
      // of texture and diffuse draws untextured geometry in its vertex colours.
      s += "  tex = vec4(1.0);\n";
    } else if (kind == 1) {
      std::string uv = proj ? "(" + tc + ".xy / " + tc + "[" + N(cnt - 1) + "])" : tc + ".xy";
      // The offset is added after the projective divide, so it is not scaled by the divisor.
      if (prevBump) uv = "(" + uv + " + bump)";
      s += "  tex = texture(uSamp" + n + ", " + uv + ");\n";
    } else if (kind == 2) {
      s += "  tex = texture(uSamp" + n + ", " + tc + ".xyz);\n";
    } else {
      // A depth texture compares: depth of the projected point, scaled to the
      // 24-bit range, against the stored depth; 1 where lit.
      std::string w = proj ? tc + "[" + N(cnt - 1) + "]" : "1.0";
      s += "  { float q = " + w + "; if (q == 0.0) q = 1.0;\n";
      s += "    float lit = texture(uSamp" + n + ", vec3(" + tc + ".xy / q, clamp(" + tc +
           ".z / q / 16777215.0, 0.0, 1.0)));\n    tex = vec4(lit); }\n";
    }
    if (prevLum) s += "  tex.rgb *= lum;\n";
    // Cleared once used and before this stage may set them again, so a perturbation reaches just
    // the one stage that follows.
    prevBump = prevLum = false;
    std::string dst = k.resultTemp(st) ? "tmp" : "cur";
    // The matrix is laid out as x and z for u, y and w for v. With (0.1, 0, 0, 0.1), a texel of r
    // = 0.5 and g = 0.2 shifts the coordinates by (0.05, 0.02).
    if (cop == D3DTOP_BUMPENVMAP || cop == D3DTOP_BUMPENVMAPLUMINANCE) {
      // Perturbs the next stage's coordinates; the colour passes through.
      s += "  bump = vec2(tex.r * uBumpMat" + n + ".x + tex.g * uBumpMat" + n + ".z, tex.r * uBumpMat" + n +
           ".y + tex.g * uBumpMat" + n + ".w);\n";
      prevBump = true;
      if (cop == D3DTOP_BUMPENVMAPLUMINANCE) {
        s += "  lum = clamp(tex.b * uBumpLum" + n + ".x + uBumpLum" + n + ".y, 0.0, 1.0);\n";
        prevLum = true;
      }
      // A bump stage can still run its alpha op. It writes only the alpha of the destination, and
      // the rest of the stage is skipped.
      uint32_t aop = k.alphaOp(st);
      if (aop != D3DTOP_DISABLE)
        s += "  " + dst + ".a = clamp(" +
             Op(aop, Arg(k.alphaArg(st, 1), true), Arg(k.alphaArg(st, 2), true), Arg(k.alphaArg(st, 0), true),
                ".a", "1.0", "uOpScale" + n + ".y") +
             ", 0.0, 1.0);\n";
      continue;
    }
    std::string c1 = Arg(k.colorArg(st, 1), false), c2 = Arg(k.colorArg(st, 2), false),
                c0 = Arg(k.colorArg(st, 0), false);
    // The colour goes into a local first, so the alpha formula below still reads the cur and tmp
    // from before this stage.
    s += "  { vec3 rc = clamp(" + Op(cop, c1, c2, c0, ".rgb", "vec3(1.0)", "uOpScale" + n + ".x") + ", 0.0, 1.0);\n";
    uint32_t aop = k.alphaOp(st);
    // The dot product fills alpha as well, and the stage's own alpha op is ignored.
    if (cop == D3DTOP_DOTPRODUCT3) {
      s += "    float ra = rc.r;\n";
    } else if (aop == D3DTOP_DISABLE) {
      // Alpha is carried over from cur even when the stage's destination is tmp.
      s += "    float ra = cur.a;\n";
    } else {
      s += "    float ra = clamp(" +
           Op(aop, Arg(k.alphaArg(st, 1), true), Arg(k.alphaArg(st, 2), true), Arg(k.alphaArg(st, 0), true), ".a",
              "1.0", "uOpScale" + n + ".y") +
           ", 0.0, 1.0);\n";
    }
    s += "    " + dst + " = vec4(rc, ra); }\n";
  }
  // The output is cur, so a value left in tmp counts only if a later stage read it.
  s += "  vec4 outc = cur;\n";
  // Added after the stages and before fog, so highlights fade with distance too.
  if (k.specularEnable()) s += "  outc.rgb = clamp(outc.rgb + specular.rgb, 0.0, 1.0);\n";
  s += FragmentTail(key);
  s += "}\n";
  return s;
}

}  // namespace kxp::d3d

namespace kxp::d3d {

// Wraps a translated shader body, code.main, in the declarations and helpers it can call. The body
// has to provide outc, because FragmentTail reads it straight afterwards.
std::string BuildPixelShaderProgram(const PixelShaderCode& code, const std::vector<uint32_t>& key) {
  KeyView k{key};
  std::string s = "#version 130\n";
  std::string q = k.flat() ? "flat " : "";
  s += q + "in vec4 vDiffuse;\n" + q + "in vec4 vSpecular;\n";
  for (int i = 0; i < 8; ++i) s += "in vec4 vTex" + N(i) + ";\n";
  s += "in float vFog;\nin float vEyeDist;\n";
  s += FragmentTailUniforms();
  s += "uniform vec4 kxPC[8];\n";
  // A zero divisor returns the input unchanged; otherwise x and y are divided while z and w pass
  // through.
  s += "vec4 kxDivZ(vec4 c) { return c.z == 0.0 ? c : vec4(c.xy / c.z, c.zw); }\n";
  s += "vec4 kxDivW(vec4 c) { return c.w == 0.0 ? c : vec4(c.xy / c.w, c.zw); }\n";
  for (int i = 0; i < 8; ++i) {
    const std::string n = N(i);
    s += "uniform vec4 uBumpMat" + n + ";\nuniform vec2 uBumpLum" + n + ";\n";
    // Projected coordinates for the plain texture instruction, as the stage asks.
    const int cnt = k.ttffCount(i);
    // Divides z as well, so a depth comparison gets projected depth. With a count of 3, (6, 4, 2,
    // 1) becomes (3, 2, 1, 1). Otherwise an identity function of the same name is emitted, so the
    // body can call it for any stage.
    if (k.projected(i) && cnt >= 2)
      s += "vec4 kxProj" + n + "(vec4 c) { float q = c[" + N(cnt - 1) + "]; return q == 0.0 ? c : vec4(c.xyz / q, c.w); }\n";
    else
      s += "vec4 kxProj" + n + "(vec4 c) { return c; }\n";
    // Sampler and sample function are emitted just for stages in the mask: 5 gives stages 0 and 2.
    if (!(code.stagesSampled & (1u << i))) continue;
    // Each kind gets the same vec4-to-vec4 signature, so the body need not know what sort of
    // texture is bound.
    switch (k.texKind(i)) {
      case 1:
        s += "uniform sampler2D uSamp" + n + ";\nvec4 kxSample" + n + "(vec4 c) { return texture(uSamp" + n + ", c.xy); }\n";
        break;
      case 2:
        s += "uniform samplerCube uSamp" + n + ";\nvec4 kxSample" + n + "(vec4 c) { return texture(uSamp" + n +
             ", c.xyz); }\n";
        break;
      case 3:
        s += "uniform sampler2DShadow uSamp" + n + ";\nvec4 kxSample" + n + "(vec4 c) { return vec4(texture(uSamp" +
             n + ", vec3(c.xy, clamp(c.z / 16777215.0, 0.0, 1.0)))); }\n";
        break;
      default:  // no texture on the stage
        // Opaque black here, unlike the opaque white an empty stage reads in the fixed-function
        // program.
        s += "vec4 kxSample" + n + "(vec4 c) { return vec4(0.0, 0.0, 0.0, 1.0); }\n";
        break;
    }
  }
  s += "void main() {\n";
  // GLSL leaves depth undefined on paths that skip the write once a shader assigns it anywhere, so
  // the default goes in ahead of the body.
  if (code.writesDepth) s += "  gl_FragDepth = gl_FragCoord.z;\n";
  s += code.main;
  s += FragmentTail(key);
  s += "}\n";
  return s;
}

}  // namespace kxp::d3d
