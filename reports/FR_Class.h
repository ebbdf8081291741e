// The report engine's object model in one include: views, template pages, the report, the
// prepared pages, the dictionary, the globals and the engine's context.
#pragma once

#include "reports/FR_Band.h"
#include "reports/FR_Dict.h"
#include "reports/FR_EMFPages.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Format.h"
#include "reports/FR_FuncLib.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Locale.h"
#include "reports/FR_Memo.h"
#include "reports/FR_Page.h"
#include "reports/FR_Prntr.h"
#include "reports/FR_Report.h"
#include "reports/FR_TextMeasure.h"
#include "reports/FR_ViewBase.h"
#include "reports/FR_Views.h"
