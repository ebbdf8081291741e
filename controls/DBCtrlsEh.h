// DBCtrlsEh: the data-aware controls' unit as other folders include it: the field data link,
// the edit image, VarToStrEh and the data-aware edit.
#pragma once

#include "controls/DBEditEh.h"
#include "controls/FieldDataLinkEh.h"
