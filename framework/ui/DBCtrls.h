// What the data-aware controls share about the field they show.
#pragma once

#include "framework/data/DB.h"
#include "framework/ui/Controls.h"

// Whether a data-aware control shows its field with mirrored alignment: the control's BiDiMode is
// bdRightToLeft and the field (none: a text) keeps to the left in left-to-right reading. A field
// aligned right or centred (numbers, dates, amounts) keeps its side in right-to-left reading, so
// that the columns of figures stay where the reader looks for them.
bool DBUseRightToLeftAlignment(const TControl* AControl, const TField* AField);
