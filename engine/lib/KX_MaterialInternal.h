// Inside the material table: growing it.
#pragma once

// Grows the table by 100 free slots; false when memory is exhausted.
bool KX_GrowMaterialTable(void);
