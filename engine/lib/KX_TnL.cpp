#include "KX_TnL.h"

D3DMATERIAL8 KXD3D_Material;
D3DLIGHT8 KX_HardwareLight;
