// How the register windows show their reports: the register print, the error list of a logical
// control and the act of an export are prepared by the band-report engine and shown in its
// preview. One program-wide hook may take the preview's place: the windows' tests prepare the
// reports without a window and read the prepared pages.
#pragma once

#include <functional>

class TfrReport;

using TRegReportHook = std::function<void(TfrReport* Report)>;

// Sets the hook (an empty one gives the preview back).
void SetRegReportHook(TRegReportHook Hook);

// Prepares the report over its data sets and shows the prepared pages (or hands the report to the
// hook). Once the operator has closed the preview, the prepared pages are freed (a logical control
// of a large register prepares thousands of them) and Released runs, to free what the pages were
// made from.
void ShowRegReport(TfrReport* Report, const std::function<void()>& Released = {});
