// Hardware transform-and-light drawing: the device material and light last
// loaded.
#pragma once

#include <d3d8.h>

#include "KX_Export.h"

KX_API D3DMATERIAL8 KXD3D_Material;
// The light record the hardware path fills before handing it to the device.
extern D3DLIGHT8 KX_HardwareLight;
