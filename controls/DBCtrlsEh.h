// DBCtrlsEh: the data-aware controls' unit as other folders include it: the field data link, the
// edit image, VarToStrEh, the data-aware edit with its buttons and drop-downs, and the small
// routines and lists the grid shares with the edits.
#pragma once

#include "controls/BMListEh.h"
#include "controls/CalculatorEh.h"
#include "controls/DBCheckBoxEh.h"
#include "controls/DBComboBoxEh.h"
#include "controls/DBEditEh.h"
#include "controls/DBNumberEditEh.h"
#include "controls/DropDownsEh.h"
#include "controls/EditButtonsEh.h"
#include "controls/FieldDataLinkEh.h"
#include "controls/FieldValueListEh.h"
#include "controls/PlatformEh.h"
#include "controls/PropFilerEh.h"
#include "controls/SpecRowEh.h"
#include "controls/ToolCtrlsEh.h"
