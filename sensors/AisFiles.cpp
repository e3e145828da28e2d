#include "sensors/AisFiles.h"

AisFileLinks AisFiles;
