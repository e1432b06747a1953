// Extension library maths.
#include <cmath>

#include "d3dx8.h"

extern "C" {

// Normalises and transforms vectors, builds and combines matrices, and works out vertex sizes from
// format flags. Vectors are rows multiplied from the left, so translation sits in the fourth row
// and, in a product, the left matrix acts first. The vector and matrix functions return out, so
// calls can be nested, and they finish reading their inputs before they overwrite them, so out may
// be an input. Pointers are not checked for null.
D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
  float len = std::sqrt(v->x * v->x + v->y * v->y);
  if (len == 0.f) {
    out->x = out->y = 0.f;
  } else {
    D3DXVECTOR2 r(v->x / len, v->y / len);
    *out = r;
  }
  return out;
}

D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  float len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  // A zero vector has no direction; it gives zeroes instead of a division by zero.
  if (len == 0.f) {
    out->x = out->y = out->z = 0.f;
  } else {
    D3DXVECTOR3 r(v->x / len, v->y / len, v->z / len);
    *out = r;
  }
  return out;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  // All four sums are kept in locals because out may be v: storing x early would spoil the sums
  // for y, z and w.
  float x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41;
  float y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42;
  float z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43;
  float w = v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44;
  // With w at zero the division is skipped in effect, and x, y and z come out undivided.
  if (w == 0.f) w = 1.f;
  out->x = x / w;
  out->y = y / w;
  out->z = z / w;
  return out;
}

// Leaves out the fourth row, so translation has no effect on a direction. The result is not
// normalised, and a matrix that scales changes its length.
D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  float x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31;
  float y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32;
  float z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33;
  out->x = x;
  out->y = y;
  out->z = z;
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  // A temporary is needed because out may be a or b, whose elements are still read for later rows.
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0.f;
      for (int k = 0; k < 4; ++k) s += a->m[i][k] * b->m[k][j];
      r.m[i][j] = s;
    }
  *out = r;
  return out;
}

D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

// Roll about z, then pitch about x, then yaw about y (row vectors).
D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, FLOAT yaw, FLOAT pitch, FLOAT roll) {
  float sy = std::sin(yaw), cy = std::cos(yaw);
  float sp = std::sin(pitch), cp = std::cos(pitch);
  float sr = std::sin(roll), cr = std::cos(roll);
  // With yaw a quarter turn and the rest zero, the third row becomes (1, 0, 0), so the z axis
  // turns to x.
  out->_11 = cr * cy + sr * sp * sy;
  out->_12 = sr * cp;
  out->_13 = sr * sp * cy - cr * sy;
  out->_14 = 0.f;
  out->_21 = cr * sp * sy - sr * cy;
  out->_22 = cr * cp;
  out->_23 = sr * sy + cr * sp * cy;
  out->_24 = 0.f;
  out->_31 = cp * sy;
  out->_32 = -sp;
  out->_33 = cp * cy;
  out->_34 = 0.f;
  out->_41 = out->_42 = out->_43 = 0.f;
  out->_44 = 1.f;
  return out;
}

UINT WINAPI D3DXGetFVFVertexSize(DWORD fvf) {
  UINT size = 0;
  // The position field is one value, not separate flags, so it is compared whole. Each blend
  // weight adds 4 bytes to the 12 of XYZ.
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: break;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  UINT n = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // Each texture coordinate set has a two-bit code from bit 16 up. The limit of 8 keeps the shift
  // within 32 bits, as the count field can hold more.
  for (UINT i = 0; i < n && i < 8; ++i) {
    DWORD code = (fvf >> (16 + 2 * i)) & 3;
    // Code 0 means two floats, the final 8. XYZRHW with diffuse and one such set is 16 + 4 + 8 =
    // 28 bytes.
    size += code == D3DFVF_TEXTUREFORMAT1 ? 4 : code == D3DFVF_TEXTUREFORMAT3 ? 12 : code == D3DFVF_TEXTUREFORMAT4 ? 16 : 8;
  }
  return size;
}

}  // extern "C"
