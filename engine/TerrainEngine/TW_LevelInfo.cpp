// The loaded level's settings record.
#include "TW_LevelInfo.h"

TW_LevelInfoRecord LevelInfo;

TW_LevelInfoRecord* KX_GetLevelInfo(void) { return &LevelInfo; }
