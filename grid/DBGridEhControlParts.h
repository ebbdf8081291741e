// The parts of a grid and of its columns that its footers, running totals, selection and filter
// row are built in: the footers and the grid's sum list (DBGridEhFooters.h), the selection
// (DBGridEhSelection.h) and the filter row's model (DBGridEhFilterRow.h).
#pragma once

#include <memory>

#include "framework/base/Classes.h"
#include "framework/ui/Graphics.h"
#include "grid/DBGridEhFilterRow.h"
#include "grid/DBGridEhFooters.h"
#include "grid/DBGridEhSelection.h"
#include "grid/DBGridEhShares.h"
